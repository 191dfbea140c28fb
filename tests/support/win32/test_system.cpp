#include <windows.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

#include "../test_system.h"

namespace lorvane::test {

// Through the C runtime, which also sets the process's own environment, so
// that getenv and GetEnvironmentVariable see the same value.
void SetEnvVar(const char* name, const std::string& value) {
  if (const errno_t failed = _putenv_s(name, value.c_str()); failed != 0) {
    throw std::system_error(failed, std::generic_category(), std::string("_putenv_s ") + name);
  }
}

void UnsetEnvVar(const char* name) { _putenv_s(name, ""); }

// CreateDirectoryW fails on any name that exists, so a name taken by someone
// else in the meantime is never reused; a folder made in the user's own
// temporary directory inherits its per-user access.
std::filesystem::path MakeTempFolder(const std::string& prefix) {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string ending(6, '0');
    for (char& c : ending) c = digits[random() % (sizeof digits - 1)];
    const std::filesystem::path folder = temp / (prefix + ending);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "CreateDirectoryW " + folder.string());
    }
  }
  throw std::runtime_error("no free temporary folder name for " + prefix);
}

std::filesystem::path ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "GetModuleFileNameW");
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool LibraryIsLoaded(const std::filesystem::path& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

bool FileIsOpen(const std::filesystem::path& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

void MirrorFolder(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::copy(target, link, std::filesystem::copy_options::recursive);
}

}  // namespace lorvane::test

// Log files on Windows. The user's temporary folder lies in the profile,
// whose access list admits the user alone (and the system and
// administrators); folders made below it inherit that list, so the files are
// private without further steps. A new file is made with CREATE_NEW, which
// never opens or reuses a name that exists in any form.
#include "platform/private_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/text.h"

namespace platform {
namespace {

// How many suffixes a taken name may get before the folder counts as full.
constexpr int kNameAttempts = 100;

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string SystemError(const std::string& what, const std::string& path, DWORD error) {
  return what + " " + path + ": system error " + std::to_string(error);
}

// Makes every missing folder on the way to `folder`; a drive ("C:") or the
// start of a network path is never made.
bool MakeFolders(const std::string& folder, std::string* problem) {
  for (std::size_t end = folder.find_first_of("\\/", 1);; end = folder.find_first_of("\\/", end + 1)) {
    const std::string prefix = folder.substr(0, end);
    const bool is_root = prefix.empty() || prefix.back() == ':' || prefix.find_first_not_of("\\/") == std::string::npos;
    if (!is_root && !::CreateDirectoryW(win32::WidePath(prefix).c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        *problem = SystemError("cannot create log folder", prefix, error);
        return false;
      }
    }
    if (end == std::string::npos) return true;
  }
}

std::string CandidateName(const std::string& stem, const std::string& extension, int attempt) {
  return attempt == 0 ? stem + extension : stem + "-" + std::to_string(attempt) + extension;
}

}  // namespace

std::string UserLogDir(const std::string& application) {
  const std::string temp = TempDir();
  if (temp.empty()) return {};
  return WithTrailingSeparator(temp + application);
}

PrivateFile CreatePrivateFile(const std::string& folder, const std::string& stem, const std::string& extension) {
  PrivateFile result;
  if (folder.empty()) {
    result.problem = "no folder for the log: the temporary folder is not known";
    return result;
  }
  if (!MakeFolders(folder, &result.problem)) return result;
  const DWORD attributes = ::GetFileAttributesW(win32::WidePath(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    result.problem = "log folder " + folder + " is not a folder";
    return result;
  }

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string path = WithTrailingSeparator(folder) + CandidateName(stem, extension, attempt);
    HANDLE file = ::CreateFileW(win32::WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // A folder of that name reports access denied rather than existing.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
          (error == ERROR_ACCESS_DENIED &&
           ::GetFileAttributesW(win32::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES)) {
        continue;
      }
      result.problem = SystemError("cannot create log file", path, error);
      return result;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(file);
      result.problem = "cannot write log file " + path;
      return result;
    }
    result.file.reset(::_fdopen(fd, "wb"));
    if (!result.file) {
      ::_close(fd);
      result.problem = "cannot write log file " + path;
      return result;
    }
    result.path = path;
    return result;
  }
  result.problem = "log folder " + folder + " has no free name for " + stem + extension;
  return result;
}

}  // namespace platform

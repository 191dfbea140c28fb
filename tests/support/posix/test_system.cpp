/*
 * Provides the POSIX side of the test system services: environment changes through setenv and
 * unsetenv, fresh folders through mkdtemp, and questions about the running process answered from
 * Linux's /proc/self and the dynamic loader. The functions share no state and may be called in any
 * order.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "../test_system.h"

namespace lorvane::test {

void SetEnvVar(const char* name, const std::string& value) {
  if (setenv(name, value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), std::string("setenv ") + name);
  }
}

void UnsetEnvVar(const char* name) { unsetenv(name); }

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  // mkdtemp overwrites the six X characters in place with a unique ending, so after success
  // `pattern` already names the new folder.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot read /proc/self/exe: " + error.message());
  return executable;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool LibraryIsLoaded(const std::filesystem::path& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);  // RTLD_NOLOAD still counted one reference
  return true;
}

bool FileIsOpen(const std::filesystem::path& path) {
  std::error_code error;
  // With the error_code overload an unreadable /proc/self/fd yields an empty range, so the answer
  // is false; paths are compared as written, not resolved.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
  }
  return false;
}

void MirrorFolder(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_directory_symlink(target, link);
}

}  // namespace lorvane::test

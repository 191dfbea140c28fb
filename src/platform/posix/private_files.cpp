#include "platform/private_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = S_IRWXU;          // 0700
constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;  // 0600
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
// How many suffixes a taken name may get before the folder counts as full.
constexpr int kNameAttempts = 100;

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeDir() {
  std::string home = FromEnvironment("HOME");
  if (!home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string SystemError(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Makes every missing folder on the way to `folder`, each 0700. Sets
// `created` when the last one did not exist before.
bool MakeFolders(const std::string& folder, bool* created, std::string* problem) {
  *created = false;
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string prefix = folder.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/') {
      if (::mkdir(prefix.c_str(), kPrivateFolderMode) == 0) {
        *created = true;
      } else if (errno == EEXIST) {
        *created = false;
      } else {
        *problem = SystemError("cannot create log folder", prefix, errno);
        return false;
      }
    }
    if (end == std::string::npos) return true;
  }
}

// Opens `folder` when it is the user's alone to write to; a folder just made
// gets exactly 0700, whatever the process's umask left of it.
int OpenPrivateFolder(const std::string& folder, bool created, std::string* problem) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    *problem = SystemError("cannot open log folder", folder, errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0) {
    *problem = SystemError("cannot inspect log folder", folder, errno);
    return -1;
  }
  if (info.st_uid != ::geteuid()) {
    *problem = "log folder " + folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    return -1;
  }
  if ((info.st_mode & kWritableByOthers) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    *problem = "log folder " + folder + " may be written by others (mode " + mode + ")";
    return -1;
  }
  if (created && ::fchmod(dir.get(), kPrivateFolderMode) != 0) {
    *problem = SystemError("cannot make log folder private", folder, errno);
    return -1;
  }
  return dir.release();
}

std::string CandidateName(const std::string& stem, const std::string& extension, int attempt) {
  return attempt == 0 ? stem + extension : stem + "-" + std::to_string(attempt) + extension;
}

}  // namespace

std::string UserLogDir(const std::string& application) {
  const std::string state_home = FromEnvironment("XDG_STATE_HOME");
  // The base-directory rules say a relative path there is to be ignored.
  if (!state_home.empty() && state_home.front() == '/') {
    return WithTrailingSeparator(WithTrailingSeparator(state_home) + application);
  }
  const std::string home = HomeDir();
  if (home.empty()) return {};
  return WithTrailingSeparator(WithTrailingSeparator(home) + ".local/state/" + application);
}

PrivateFile CreatePrivateFile(const std::string& folder, const std::string& stem, const std::string& extension) {
  PrivateFile result;
  if (folder.empty()) {
    result.problem = "no folder for the log: neither XDG_STATE_HOME nor a home folder is known";
    return result;
  }
  bool created = false;
  if (!MakeFolders(folder, &created, &result.problem)) return result;
  const Descriptor dir(OpenPrivateFolder(folder, created, &result.problem));
  if (dir.get() < 0) return result;

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName(stem, extension, attempt);
    // O_EXCL fails on any existing name, links included; O_NOFOLLOW says so
    // once more for systems where O_EXCL alone would follow a link.
    Descriptor file(
        ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
    if (file.get() < 0 && errno == EEXIST) continue;
    const std::string path = WithTrailingSeparator(folder) + name;
    if (file.get() < 0) {
      result.problem = SystemError("cannot create log file", path, errno);
      return result;
    }
    ::fchmod(file.get(), kPrivateFileMode);  // the umask may have taken the owner's write bit
    result.file.reset(::fdopen(file.get(), "wb"));
    if (!result.file) {
      result.problem = SystemError("cannot write log file", path, errno);
      return result;
    }
    file.release();
    result.path = path;
    return result;
  }
  result.problem = "log folder " + folder + " has no free name for " + stem + extension;
  return result;
}

}  // namespace platform

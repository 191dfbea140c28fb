// The files of effect_file_io.h on POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "effect_errno_keeper.h"
#include "effect_file_io.h"

namespace nxeffect {
namespace {

constexpr mode_t kOutputMode = 0644;

}  // namespace

// A failed open leaves fd_ at -1, which IsOpen reports, while errno keeps the cause.
InputFile::InputFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)), path_(path) {}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ErrnoKeeper keep;
    ::close(fd_);
  }
}

int64_t InputFile::Read(void* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::read(fd_, static_cast<char*>(bytes) + done, length - done);
    // A signal that interrupts the read is retried rather than reported as failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // Zero means end of file, so fewer than `length` bytes come back only at the end.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t InputFile::Remaining() const {
  struct stat status {};
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0 || ::fstat(fd_, &status) != 0) return -1;
  // A position past the end, which lseek allows, would give a negative size; it is clamped to 0.
  return std::max<int64_t>(0, status.st_size - position);
}

bool InputFile::IsSameFileAs(const char* path) const {
  struct stat mine {};
  struct stat theirs {};
  // Device and inode together identify a file, so two different paths to one file compare equal.
  if (::fstat(fd_, &mine) != 0 || ::stat(path, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

OutputFile::OutputFile(const char* path)
    : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOutputMode)), path_(path) {
  struct stat status {};
  // The identity is taken from the open descriptor right after creation, so RemoveIfOurs can later
  // tell whether the path still names this file.
  if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
    regular_ = S_ISREG(status.st_mode);
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) Discard();
}

bool OutputFile::Write(const void* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // write may accept fewer bytes than asked; the loop continues from where it stopped.
    const ssize_t put = ::write(fd_, static_cast<const char*>(bytes) + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool OutputFile::WriteAt(int64_t offset, const void* bytes, std::size_t length) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0 && Write(bytes, length);
}

bool OutputFile::Finish() {
  // Some file systems report a failed write only at close.
  const int result = ::close(fd_);
  fd_ = -1;
  // The output is incomplete then, so it is deleted as if the job had failed.
  if (result != 0) {
    RemoveIfOurs();
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  ErrnoKeeper keep;
  ::close(fd_);
  fd_ = -1;
  RemoveIfOurs();
}

void OutputFile::RemoveIfOurs() {
  ErrnoKeeper keep;
  // Delete only what we wrote: never a device such as /dev/full, and never
  // a file that has replaced ours at that path meanwhile.
  struct stat status {};
  // stat by path, compared with the identity recorded at open, detects a file put there in the
  // meantime.
  if (regular_ && ::stat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

}  // namespace nxeffect

// The files of effect_file_io.h on the Windows C runtime's descriptors.
//
// Every file is opened in binary mode: the runtime's default text mode would
// turn each 0x0A byte of the samples into 0x0D 0x0A. Descriptors are not
// inherited by child processes, as O_CLOEXEC does elsewhere.
//
// The runtime reports no file numbers (st_ino is always 0), so identity is
// asked of the file system by path (std::filesystem::equivalent compares
// volume and file index). An open runtime file cannot be deleted or renamed
// by anyone else (it is opened without delete sharing), so the file at our
// output path is ours for as long as it is open; it is checked once more
// after closing, just before it is deleted.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "effect_errno_keeper.h"
#include "effect_file_io.h"

namespace nxeffect {
namespace {

constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
constexpr int kOutputMode = _S_IREAD | _S_IWRITE;

// The runtime's read and write take an unsigned int count.
constexpr std::size_t kLargestTransfer = INT_MAX;

bool IsRegularFile(const char* path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace

InputFile::InputFile(const char* path) : fd_(::_open(path, kReadFlags)), path_(path) {}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ErrnoKeeper keep;
    ::_close(fd_);
  }
}

int64_t InputFile::Read(void* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const std::size_t asked = std::min(length - done, kLargestTransfer);
    const int got = ::_read(fd_, static_cast<char*>(bytes) + done, static_cast<unsigned>(asked));
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t InputFile::Remaining() const {
  struct _stat64 status {};
  const int64_t position = ::_lseeki64(fd_, 0, SEEK_CUR);
  if (position < 0 || ::_fstat64(fd_, &status) != 0) return -1;
  return std::max<int64_t>(0, status.st_size - position);
}

bool InputFile::IsSameFileAs(const char* path) const {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(path_), std::filesystem::path(path), error);
}

OutputFile::OutputFile(const char* path) : fd_(::_open(path, kWriteFlags, kOutputMode)), path_(path) {
  struct _stat64 status {};
  if (fd_ >= 0 && ::_fstat64(fd_, &status) == 0) regular_ = (status.st_mode & _S_IFMT) == _S_IFREG;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) Discard();
}

bool OutputFile::Write(const void* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const std::size_t asked = std::min(length - done, kLargestTransfer);
    const int put = ::_write(fd_, static_cast<const char*>(bytes) + done, static_cast<unsigned>(asked));
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool OutputFile::WriteAt(int64_t offset, const void* bytes, std::size_t length) {
  return ::_lseeki64(fd_, offset, SEEK_SET) >= 0 && Write(bytes, length);
}

bool OutputFile::Finish() {
  // Some file systems report a failed write only at close.
  const int result = ::_close(fd_);
  fd_ = -1;
  if (result != 0) {
    RemoveIfOurs();
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  ErrnoKeeper keep;
  ::_close(fd_);
  fd_ = -1;
  RemoveIfOurs();
}

void OutputFile::RemoveIfOurs() {
  ErrnoKeeper keep;
  // Delete only what we wrote: never a device such as NUL, and never
  // anything but a regular file.
  if (regular_ && IsRegularFile(path_.c_str())) ::_unlink(path_.c_str());
}

}  // namespace nxeffect

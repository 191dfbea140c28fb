// The C runtime opens standard output in text mode, which would write every
// 0x0A byte of the audio as 0x0D 0x0A; binary mode passes bytes unchanged.
// A closed pipe fails the write (EPIPE or EINVAL); there is no signal to
// ignore.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "process_io.h"

namespace say {

namespace {

constexpr int kStandardOutput = 1;
// The runtime's write takes an unsigned int count.
constexpr std::size_t kLargestWrite = INT_MAX;

}  // namespace

void PrepareAudioOutput() {
  std::fflush(stdout);
  ::_setmode(kStandardOutput, _O_BINARY);
}

bool WriteAudioOutput(const void* bytes, std::size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const unsigned asked = static_cast<unsigned>(std::min(count, kLargestWrite));
    const int written = ::_write(kStandardOutput, at, asked);
    if (written <= 0) return false;
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool RewindAudioOutput() {
  // Seeking a pipe is undefined on Windows rather than an error: only a
  // file is moved.
  struct _stat64 status {};
  if (::_fstat64(kStandardOutput, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  return ::_lseeki64(kStandardOutput, 0, SEEK_SET) == 0;
}

void SetEnvironmentDefault(const char* name, const char* value) {
  if (std::getenv(name) == nullptr) ::_putenv_s(name, value);
}

}  // namespace say

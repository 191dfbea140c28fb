/*
 * The POSIX forms of the process helpers: SIGPIPE is ignored, writes are looped until all bytes
 * are out, lseek rewinds and setenv does not overwrite.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "process_io.h"

namespace say {

// With SIGPIPE ignored, a write to a closed pipe fails with EPIPE, and WriteAudioOutput returns
// false.
void PrepareAudioOutput() { std::signal(SIGPIPE, SIG_IGN); }

bool WriteAudioOutput(const void* bytes, std::size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, at, count);
    // An interrupted write is retried and a partial one resumed. A zero count ends the loop as a
    // failure.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool RewindAudioOutput() { return ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0; }

void SetEnvironmentDefault(const char* name, const char* value) { ::setenv(name, value, 0); }

}  // namespace say

/*
 * Builds the table of loader and file functions this layer calls through, and keeps one mutable
 * copy of it for the process. Entries assigned through SystemCalls stay in effect until
 * ResetSystemCalls restores the real functions.
 */
#include "platform/system_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

// No file opened here is meant for a child process.
int OpenFile(const char* path, int flags, unsigned mode) { return ::open(path, flags | O_CLOEXEC, mode); }
long WriteFile(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
long SeekFile(int fd, long offset, int whence) { return ::lseek(fd, offset, whence); }
int MakeDir(const char* path, unsigned mode) { return ::mkdir(path, mode); }

// This is aggregate initialisation, so the entries must stay in the order of SystemCallTable's
// members.
SystemCallTable SystemTable() {
  return SystemCallTable{
      ::dlopen, ::dlsym, ::dlclose, ::dlerror, OpenFile, WriteFile, SeekFile,
      ::fsync,  ::close, std::rename, MakeDir,
  };
}

}  // namespace

SystemCallTable& SystemCalls() {
  static SystemCallTable table = SystemTable();
  return table;
}

void ResetSystemCalls() { SystemCalls() = SystemTable(); }

}  // namespace platform

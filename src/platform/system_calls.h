// The system calls that can fail in ways worth testing, behind one table.
//
// Platform code calls these through SystemCalls() instead of calling the
// system directly; a test swaps an entry to inject a failure (a library that
// will not load, a full disk, a rename that fails) and restores the table
// with ResetSystemCalls(). A replacement reports failure the way the system
// does: its return value and errno.
#pragma once

#include <cstddef>

namespace platform {

struct SystemCallTable {
  void* (*dlopen)(const char* path, int flags);
  void* (*dlsym)(void* library, const char* name);
  int (*dlclose)(void* library);
  char* (*dlerror)();
  int (*open)(const char* path, int flags, unsigned mode);
  long (*write)(int fd, const void* data, std::size_t size);
  long (*lseek)(int fd, long offset, int whence);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*mkdir)(const char* path, unsigned mode);
};

// The table in use; tests may assign entries.
SystemCallTable& SystemCalls();

// Puts the system's own functions back in every entry.
void ResetSystemCalls();

}  // namespace platform

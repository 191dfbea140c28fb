// What the portable headers embed on POSIX systems. The critical section
// stays inline: the speech core enters one on every call.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace platform::native {

using CriticalSection = std::recursive_mutex;

inline void InitCriticalSection(CriticalSection&) {}
inline void DestroyCriticalSection(CriticalSection&) {}
inline void EnterCriticalSection(CriticalSection& section) { section.lock(); }
inline bool TryEnterCriticalSection(CriticalSection& section) { return section.try_lock(); }
inline void LeaveCriticalSection(CriticalSection& section) { section.unlock(); }

struct EventState {
  std::mutex mutex;
  std::condition_variable signalled_cv;
  bool signalled = false;
};

// The calls behind SystemCalls(). Files opened through `open` are never
// inherited by child processes.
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

}  // namespace platform::native

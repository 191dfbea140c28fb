// What the portable headers embed on Windows, without <windows.h>: the
// system's objects are held as storage of their size, checked against the
// real types where they are used (win32/critical_section.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::native {

// A CRITICAL_SECTION on 64-bit Windows.
struct CriticalSection {
  alignas(8) unsigned char storage[40];
};

void InitCriticalSection(CriticalSection& section);
void DestroyCriticalSection(CriticalSection& section);
void EnterCriticalSection(CriticalSection& section);
bool TryEnterCriticalSection(CriticalSection& section);
void LeaveCriticalSection(CriticalSection& section);

struct EventState {
  void* handle = nullptr;  // an auto-reset event object
};

// The calls behind SystemCalls(). Each reports failure as the system does:
// the loader and registry entries through their result and the thread's last
// error, the file entries through their result and errno. Files opened
// through `open` are binary and never inherited by child processes; their
// paths are UTF-8.
struct SystemCallTable {
  void* (*load_library)(const wchar_t* path);
  void* (*get_proc_address)(void* library, const char* name);
  int (*free_library)(void* library);  // non-zero on success
  int (*open)(const char* path, int flags, unsigned mode);
  long (*write)(int fd, const void* data, std::size_t size);
  long (*lseek)(int fd, long offset, int whence);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // Registry writes, with HKEY as void*; they return the error number.
  long (*reg_set_value)(void* key, const char* name, std::uint32_t type, const void* data, std::uint32_t size);
  long (*reg_delete_value)(void* key, const char* name);
};

}  // namespace platform::native

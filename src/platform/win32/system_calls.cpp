/*
 * Builds the table of system functions that callers reach through SystemCalls(), each entry a thin
 * wrapper over a Win32 or C runtime call. The table is one function-local static, filled on the
 * first call. Because SystemCalls() returns it by reference, entries may be replaced, and
 * ResetSystemCalls copies a freshly built table over it.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/win32/text.h"

namespace platform {
namespace {

void* LoadLibraryByPath(const wchar_t* path) { return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH); }
void* ProcAddress(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
int FreeLibraryHandle(void* library) { return ::FreeLibrary(static_cast<HMODULE>(library)); }

// Binary, so that no byte is ever translated, and not inherited, as on POSIX.
int OpenFile(const char* path, int flags, unsigned mode) {
  // Only the POSIX owner-write bit counts, since _wopen knows just read-only and read-write: 0644
  // gives read-write, 0444 gives read-only.
  const int permission = (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  return ::_wopen(win32::Widen(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, permission);
}
long WriteFile(int fd, const void* data, std::size_t size) {
  // _write takes an unsigned count and returns an int, so a larger size is capped at INT_MAX and
  // the caller sees a short write.
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
long SeekFile(int fd, long offset, int whence) { return ::_lseek(fd, offset, whence); }
int FlushFile(int fd) { return ::_commit(fd); }
int CloseFile(int fd) { return ::_close(fd); }

long SetRegistryValue(void* key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
  return ::RegSetValueExA(static_cast<HKEY>(key), name, 0, type, static_cast<const BYTE*>(data), size);
}
long DeleteRegistryValue(void* key, const char* name) { return ::RegDeleteValueA(static_cast<HKEY>(key), name); }

SystemCallTable SystemTable() {
  return SystemCallTable{
      LoadLibraryByPath, ProcAddress, FreeLibraryHandle, OpenFile,         WriteFile,
      SeekFile,          FlushFile,   CloseFile,         SetRegistryValue, DeleteRegistryValue,
  };
}

}  // namespace

SystemCallTable& SystemCalls() {
  // Built once, even when the first calls come from several threads at once.
  static SystemCallTable table = SystemTable();
  return table;
}

void ResetSystemCalls() { SystemCalls() = SystemTable(); }

}  // namespace platform

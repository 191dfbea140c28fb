// Libraries through the Windows loader. Its error numbers are the ones the
// rest of the system compares (error_codes.h), so they pass through as they
// are, with the system's own text.
#include "platform/dynamic_library.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/shared/library_error.h"
#include "platform/system_calls.h"
#include "platform/win32/text.h"

namespace platform {
namespace {

std::string SystemErrorText(DWORD code) {
  char* buffer = nullptr;
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text(buffer != nullptr ? buffer : "", length);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

// Reads the thread's last error once, before anything else can change it.
void RecordSystemFailure() {
  const DWORD code = ::GetLastError();
  const ErrorCode recorded = code != 0 ? code : kErrorGenFailure;
  RecordLibraryFailure(recorded, SystemErrorText(recorded).c_str());
}

}  // namespace

// The altered search path makes the loader look for the library's own
// dependencies in its folder first, as a plug-in's neighbours must be found.
LibraryHandle OpenLibrary(const std::string& path) {
  if (path.empty() || !PathExists(path)) return nullptr;
  ::SetLastError(0);
  void* library = SystemCalls().load_library(win32::WidePath(path).c_str());
  if (library == nullptr) RecordSystemFailure();
  return library;
}

void* GetSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) {
    RecordLibraryFailure(kErrorInvalidParameter, "invalid library handle or symbol name");
    return nullptr;
  }
  ::SetLastError(0);
  void* symbol = SystemCalls().get_proc_address(library, name);
  if (symbol == nullptr) RecordSystemFailure();
  return symbol;
}

bool CloseLibrary(LibraryHandle library) {
  if (library == nullptr) {
    RecordLibraryFailure(kErrorInvalidParameter, "invalid library handle");
    return false;
  }
  ::SetLastError(0);
  if (SystemCalls().free_library(library) == 0) {
    RecordSystemFailure();
    return false;
  }
  return true;
}

std::string ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr ||
      !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module)) {
    return {};
  }
  // Long paths grow the buffer until the name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return win32::Narrow(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace platform

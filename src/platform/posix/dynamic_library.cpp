/*
 * Loads shared libraries with the POSIX loader, looks up their symbols and closes them, turning
 * each failure into one of the shared error numbers and passing it, with the loader's text, to
 * RecordLibraryFailure. The handle that OpenLibrary returns is what GetSymbol and CloseLibrary
 * take; ModulePathOf works from any code address instead.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/paths.h"
#include "platform/shared/library_error.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// The loader reports failures only as text; sort them into the numbers the
// rest of the system reports and compares.
ErrorCode ClassifyLoadFailure(const char* text) {
  // The tests run in order and the first match wins; for example "libx.so: cannot open shared
  // object file: No such file or directory" gives kErrorModNotFound.
  if (Contains(text, "No such file") || Contains(text, "cannot open shared object")) {
    return kErrorModNotFound;
  }
  if (Contains(text, "undefined symbol")) return kErrorProcNotFound;
  if (Contains(text, "invalid ELF header") || Contains(text, "file too short") ||
      Contains(text, "wrong ELF class") || Contains(text, "not an ELF") ||
      Contains(text, "ELF load command")) {
    return kErrorBadExeFormat;
  }
  if (Contains(text, "Permission denied")) return kErrorAccessDenied;
  return kErrorGenFailure;
}

}  // namespace

LibraryHandle OpenLibrary(const std::string& path) {
  // An empty or missing path returns null without asking the loader and without recording a
  // failure.
  if (path.empty() || !PathExists(path)) return nullptr;
  auto& sys = SystemCalls();
  sys.dlerror();  // clear a stale message
  // RTLD_NOW resolves every symbol now, so an undefined symbol fails this call rather than a later
  // one.
  void* library = sys.dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = sys.dlerror();
    RecordLibraryFailure(text != nullptr ? ClassifyLoadFailure(text) : kErrorGenFailure, text);
  }
  return library;
}

void* GetSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) {
    RecordLibraryFailure(kErrorInvalidParameter, "invalid library handle or symbol name");
    return nullptr;
  }
  auto& sys = SystemCalls();
  // Cleared so that the text read after a null result belongs to this lookup; no text means the
  // symbol exists with a null value.
  sys.dlerror();
  void* symbol = sys.dlsym(library, name);
  if (symbol == nullptr) {
    const char* text = sys.dlerror();
    RecordLibraryFailure(kErrorProcNotFound, text != nullptr ? text : "symbol is null");
  }
  return symbol;
}

bool CloseLibrary(LibraryHandle library) {
  if (library == nullptr) {
    RecordLibraryFailure(kErrorInvalidParameter, "invalid library handle");
    return false;
  }
  auto& sys = SystemCalls();
  if (sys.dlclose(library) != 0) {
    RecordLibraryFailure(kErrorGenFailure, sys.dlerror());
    return false;
  }
  return true;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace platform

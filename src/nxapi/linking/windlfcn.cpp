
/*
 * Thin wrappers over the platform loader that add logging and turn its error codes into short
 * messages.
 */
#include "linking/windlfcn.h"

#include "base/nxapi_log.h"
#include "platform/paths.h"

namespace windlfcn {

platform::LibraryHandle dlopen(const char* path) {
  // A missing file is rejected before the loader is called, so absent candidate names produce no
  // loader warning.
  if (path == nullptr || !platform::PathExists(path)) return nullptr;
  platform::LibraryHandle library = platform::OpenLibrary(path);
  if (library == nullptr) NXLOG_W("(%s) dlopen failure - [%s] !!!", path, dlerror());
  return library;
}

void* dlsym(platform::LibraryHandle library, const char* name) {
  void* symbol = platform::GetSymbol(library, name);
  // Logged only as information, because optional entry points are often absent.
  if (symbol == nullptr) NXLOG_I("(%s) dlsym failure - [%s] !!!", name != nullptr ? name : "(NULL)", dlerror());
  return symbol;
}

const char* dlerror() {
  switch (platform::LastLibraryError()) {
    case platform::kErrorSuccess: return "";
    case platform::kErrorSharingViolation: return "Sharing violation";
    case platform::kErrorModNotFound: return "Module not found";
    case platform::kErrorProcNotFound: return "Symbol not found";
    case platform::kErrorBadExeFormat: return "Invalid image format";
    default: return "Operation failed";
  }
}

// Turns the platform's boolean into the POSIX convention.
int dlclose(platform::LibraryHandle library) { return platform::CloseLibrary(library) ? 0 : 1; }

}  // namespace windlfcn

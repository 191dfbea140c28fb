// Loading shared libraries by path and binding their entry points by name.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace platform {

using LibraryHandle = void*;

// Loads the library at `path` with all its symbols bound at once. A path that
// does not exist is refused before anything is loaded, and the last library
// error is left as it was. Returns null on failure.
LibraryHandle OpenLibrary(const std::string& path);

// Address of the exported `name`, or null (last library error 127).
void* GetSymbol(LibraryHandle library, const char* name);

// Unloads a library. Returns false when the handle was not a loaded library.
bool CloseLibrary(LibraryHandle library);

// The calling thread's last library error: a number of error_codes.h
// (126 missing library or dependency, 127 missing symbol, 193 not a library,
// 5 no access, 31 anything else) and the system's own text for it.
ErrorCode LastLibraryError();
std::string LastLibraryErrorText();
void SetLastLibraryError(ErrorCode code);

// Full path of the library or program that contains `address`; empty when
// the address belongs to no loaded module.
std::string ModulePathOf(const void* address);

}  // namespace platform

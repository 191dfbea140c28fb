// The SDK's dynamic-loading layer over the platform loader. The names keep
// the shape of the POSIX calls they mirror; the namespace keeps them apart
// from the system's own.
#pragma once

#include "platform/dynamic_library.h"

namespace windlfcn {

// Null without loading anything when `path` (UTF-8) does not exist; a load
// that fails logs "(path) dlopen failure - [reason] !!!" as a warning.
platform::LibraryHandle dlopen(const char* path);

// Null, with an information line, when `name` is not exported.
void* dlsym(platform::LibraryHandle library, const char* name);

// The last loader error of this thread in words: "" for none, "Sharing
// violation", "Module not found", "Symbol not found", "Invalid image format"
// or "Operation failed".
const char* dlerror();

// 0 on success, 1 on failure.
int dlclose(platform::LibraryHandle library);

}  // namespace windlfcn

// The system's loader, for hosts that have no platform layer.
#pragma once

#include <dlfcn.h>

#include <string>

namespace lorvane::test {

inline void* LoadProbeLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
inline void* ProbeSymbol(void* library, const char* name) { return dlsym(library, name); }
inline void UnloadProbeLibrary(void* library) { dlclose(library); }
inline std::string ProbeLoadError() {
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

}  // namespace lorvane::test

// The system's loader, for hosts that have no platform layer.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace lorvane::test {

// The altered search path takes backslashes only.
inline void* LoadProbeLibrary(const char* path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return ::LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
inline void* ProbeSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
inline void UnloadProbeLibrary(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }
inline std::string ProbeLoadError() { return "system error " + std::to_string(::GetLastError()); }

}  // namespace lorvane::test

// The plug-in's ten host functions, resolved by name from the library a
// test host loaded by path, as an application resolves them.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "lorvane_host_functions.h"
#include "platform/dynamic_library.h"

namespace lorvane::test {

using PluginExports = LorvaneHostFunctions;

// Throws when the library lacks one of them.
inline PluginExports ResolvePluginExports(void* library) {
  PluginExports f;
  BindLorvaneHostFunctions(&f, [library](const char* name, auto* out) {
    void* address = platform::GetSymbol(library, name);
    if (address == nullptr) throw std::runtime_error(std::string("the plug-in lacks the export ") + name);
    *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(address);
    return true;
  });
  return f;
}

}  // namespace lorvane::test

// The plug-in's ten host functions, resolved by name from the library a
// test host loaded by path, as an application resolves them.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "lorvane_exports.h"
#include "platform/dynamic_library.h"

namespace lorvane::test {

struct PluginExports {
  int (*InitializeDLL)(const char*) = nullptr;
  void (*TerminateDLL)() = nullptr;
  int (*Speak)(const char*) = nullptr;
  int (*Stop)() = nullptr;
  int (*Pause)() = nullptr;
  int (*Resume)() = nullptr;
  void (*ChangeVoice)(const char*) = nullptr;
  int (*GetAttribute)(int) = nullptr;
  int (*SetAttribute)(int, int) = nullptr;
  void (*SetCallback)(IndexCallback) = nullptr;
};

// Throws when the library lacks one of them.
inline PluginExports ResolvePluginExports(void* library) {
  PluginExports f;
  const auto resolve = [library](const char* name, auto* out) {
    void* address = platform::GetSymbol(library, name);
    if (address == nullptr) throw std::runtime_error(std::string("the plug-in lacks the export ") + name);
    *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(address);
  };
  resolve("InitializeDLL", &f.InitializeDLL);
  resolve("TerminateDLL", &f.TerminateDLL);
  resolve("Speak", &f.Speak);
  resolve("Stop", &f.Stop);
  resolve("Pause", &f.Pause);
  resolve("Resume", &f.Resume);
  resolve("ChangeVoice", &f.ChangeVoice);
  resolve("GetAttribute", &f.GetAttribute);
  resolve("SetAttribute", &f.SetAttribute);
  resolve("SetCallback", &f.SetCallback);
  return f;
}

}  // namespace lorvane::test

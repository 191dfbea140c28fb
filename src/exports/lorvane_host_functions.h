// The plug-in's ten host functions as a host holds them once it has
// resolved them by name from the library it loaded by path, and the one
// list of their names: lorvane-say, the speech-dispatcher module and the
// test hosts all resolve this table, each with its own way of failing.
#pragma once

#include "lorvane_exports.h"

namespace lorvane {

struct LorvaneHostFunctions {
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

// Calls bind(name, &pointer) for each of the ten in turn, stopping at the
// first that returns false; whether every one returned true.
template <typename Bind>
bool BindLorvaneHostFunctions(LorvaneHostFunctions* f, Bind&& bind) {
  return bind("InitializeDLL", &f->InitializeDLL) && bind("TerminateDLL", &f->TerminateDLL) &&
         bind("Speak", &f->Speak) && bind("Stop", &f->Stop) && bind("Pause", &f->Pause) && bind("Resume", &f->Resume) &&
         bind("ChangeVoice", &f->ChangeVoice) && bind("GetAttribute", &f->GetAttribute) &&
         bind("SetAttribute", &f->SetAttribute) && bind("SetCallback", &f->SetCallback);
}

}  // namespace lorvane

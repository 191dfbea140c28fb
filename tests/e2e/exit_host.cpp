// A host that leaves without TerminateDLL, to show that the plug-in's unload
// hook ends speech cleanly at process exit or at dlclose: no hang, no crash,
// no use of statics that are already gone.
//
//   e2e_exit_host PLUGIN MODE     MODE: exit | dlclose | idle | callback-only | warn-abort
//
// warn-abort makes the plug-in log an error (Speak with a null text) and
// aborts at once, as a crashing host would: the error must be in the log.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>

#include "lorvane_exports.h"
#include "platform/dynamic_library.h"

namespace {

std::atomic<int> g_marks{0};

void OnIndex(int index) {
  if (index > 0) ++g_marks;
}

template <typename Function>
Function Symbol(void* library, const char* name) {
  return reinterpret_cast<Function>(platform::GetSymbol(library, name));
}

// Starts a long request and returns once its first mark has sounded.
bool StartSpeaking(void* library) {
  auto set_callback = Symbol<void (*)(IndexCallback)>(library, "SetCallback");
  auto initialize = Symbol<int (*)(const char*)>(library, "InitializeDLL");
  auto speak = Symbol<int (*)(const char*)>(library, "Speak");
  if (set_callback == nullptr || initialize == nullptr || speak == nullptr) return false;
  set_callback(&OnIndex);
  if (initialize("") != 0) return false;
  std::string text = "start <mark name=\"1\"/>";
  for (int i = 0; i < 100; ++i) text += " word";
  if (speak(text.c_str()) != 0) return false;
  for (int waited = 0; g_marks == 0 && waited < 10000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return g_marks > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e_exit_host PLUGIN exit|dlclose|idle|callback-only|warn-abort\n");
    return 2;
  }
  const std::string mode = argv[2];
  void* library = platform::OpenLibrary(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], platform::LastLibraryErrorText().c_str());
    return 2;
  }
  if (mode == "warn-abort") {
    auto initialize = Symbol<int (*)(const char*)>(library, "InitializeDLL");
    auto speak = Symbol<int (*)(const char*)>(library, "Speak");
    if (initialize == nullptr || speak == nullptr || initialize("") != 0) return 2;
    speak(nullptr);
    std::abort();
  }
  if (mode == "callback-only") {
    // The orchestrator exists, but was never initialized.
    Symbol<void (*)(IndexCallback)>(library, "SetCallback")(&OnIndex);
  } else if (mode != "idle" && !StartSpeaking(library)) {
    std::fprintf(stderr, "speech did not start\n");
    return 2;
  }
  if (mode == "dlclose") platform::CloseLibrary(library);
  return 0;  // speech may still be running: the unload hook must end it
}

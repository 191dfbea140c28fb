// The library's load and unload hook.
//
// Load sets up the log before any other plug-in code runs. Unload terminates
// the speech core once more. At dlclose this runs while every static is
// alive; at process exit it runs after the static objects (the orchestrator
// among them, whose destructor already terminated) are gone, so it touches
// the orchestrator only while it still exists.
#include "log/logging_setup.h"
#include "lorvane.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  try {
    LoggingSetup();
  } catch (...) {
    // LoggingSetup reports its own failures; nothing may stop the load.
  }
}

__attribute__((destructor)) void OnLibraryUnload() {
  try {
    if (Lorvane::Exists()) Lorvane::Instance().Terminate();
  } catch (...) {
  }
}

}  // namespace

// The ten host functions: each forwards to the process-wide orchestrator and
// keeps no state of its own. Strings are copied before use, so the host's
// buffers need only live for the call.
#include "lorvane_exports.h"

#include <string>

#include "export_guard.h"
#include "log/log.h"
#include "lorvane.h"

using exports::Guarded;
using exports::IsReady;

int InitializeDLL(const char* voices_directory) {
  if (Lorvane::IsDestroyed()) return LORVANE_INIT_FAILED;  // the library is being unloaded
  try {
    Lorvane& orchestrator = Lorvane::Instance();
    // Null is taken as empty: the default voices folder.
    const std::string directory = voices_directory != nullptr ? voices_directory : "";
    orchestrator.Initialize(directory);
    return 0;
  } catch (const std::exception& e) {
    exports::LogInitFailure(e.what());
  } catch (...) {
    exports::LogInitFailure("unknown exception");
  }
  return LORVANE_INIT_FAILED;
}

void TerminateDLL(void) {
  Guarded("TerminateDLL", 0, [] {
    if (Lorvane::Exists()) {
      Lorvane::Instance().Terminate();
    } else if (!Lorvane::IsDestroyed()) {  // once destroyed, the log may be gone too
      LV_INFO("TerminateDLL: nothing to terminate");
    }
    // The host may read the log or end the process next: what the plug-in
    // has logged is in the file when this returns.
    if (!Lorvane::IsDestroyed()) lorvane_log::FlushLog();
    return 0;
  });
}

int Speak(const char* text) {
  return Guarded("Speak", LORVANE_NOT_READY, [text] {
    if (!IsReady("Speak")) return LORVANE_NOT_READY;
    if (text == nullptr) {
      LV_ERROR("Speak ignored: the text is null");
      return LORVANE_NOT_READY;
    }
    return Lorvane::Instance().Speak(std::string(text));
  });
}

int Stop(void) {
  return Guarded("Stop", LORVANE_NOT_READY, [] {
    return IsReady("Stop") ? Lorvane::Instance().Stop() : LORVANE_NOT_READY;
  });
}

int Pause(void) {
  return Guarded("Pause", LORVANE_NOT_READY, [] {
    return IsReady("Pause") ? Lorvane::Instance().Pause() : LORVANE_NOT_READY;
  });
}

int Resume(void) {
  return Guarded("Resume", LORVANE_NOT_READY, [] {
    return IsReady("Resume") ? Lorvane::Instance().Resume() : LORVANE_NOT_READY;
  });
}

void ChangeVoice(const char* voice_name) {
  Guarded("ChangeVoice", 0, [voice_name] {
    if (!IsReady("ChangeVoice")) return 0;
    if (voice_name == nullptr) {
      LV_ERROR("ChangeVoice ignored: the voice name is null");
      return 0;
    }
    Lorvane::Instance().ChangeVoice(std::string(voice_name));
    return 0;
  });
}

// When the SDK refuses the query, the host gets the SDK's negative code.
int GetAttribute(int flag) {
  return Guarded("GetAttribute", LORVANE_NOT_READY, [flag] {
    if (!IsReady("GetAttribute")) return LORVANE_NOT_READY;
    try {
      return Lorvane::Instance().GetAttribute(flag);
    } catch (const NxapiException& e) {
      return e.code();
    }
  });
}

int SetAttribute(int flag, int percentage) {
  return Guarded("SetAttribute", LORVANE_NOT_READY, [flag, percentage] {
    if (!IsReady("SetAttribute")) return LORVANE_NOT_READY;
    return Lorvane::Instance().SetAttribute(flag, percentage);
  });
}

// Allowed before InitializeDLL: the callback stays set through it.
void SetCallback(IndexCallback callback) {
  Guarded("SetCallback", 0, [callback] {
    if (Lorvane::IsDestroyed()) return 0;
    Lorvane::Instance().SetCallback(callback);
    return 0;
  });
}

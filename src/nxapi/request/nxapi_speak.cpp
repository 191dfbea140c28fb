// The request entry points: speaking, synchronous and asynchronous
// synthesis, and stopping, pausing and resuming a handle's request.
#include <cstdint>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "linguistic/nxapi_request_dict.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"
#include "output/nxapi_device_output.h"
#include "request/nxapi_request.h"
#include "ssml/nxapi_ssml_abort.h"
#include "synth/nxapi_synth_thread.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace {


int Fail(VOICE_INFO* voice, int code, const char* message) {
  if (message != nullptr) NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

int FailOutputType(VOICE_INFO* voice) {
  NXLOG_E("output type is not supported (%d)", voice->OutputType);
  return nxapi_set_error(&voice->errorInfo, NXAPI_INCORRECT_SET_ERROR);
}

// Steps of a synchronous request take the thread lock like a thread's steps, so
// they never run at the same time as another handle's step either.
int LockedInit(VOICE_INFO* voice, int nTextType) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  return InitSynthesize(&g_NXAPIDll, voice, nTextType);
}

int LockedStep(VOICE_INFO* voice) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  return Synthesize(nullptr, &g_NXAPIDll, voice);
}

int LockedClose(VOICE_INFO* voice) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  return CloseSynthesize(&g_NXAPIDll, voice, -1);
}

// The whole request on the caller's thread. Failures stay in the handle's
// last error; the request as such still returns 0.
void RunSynchronously(VOICE_INFO* voice, int nTextType) {
  int failure = LockedInit(voice, nTextType);
  if (failure >= 0) {
    failure = 0;
    for (;;) {
      const int produced = LockedStep(voice);
      if (produced >= 0) continue;
      if (produced != -1) failure = produced;
      break;
    }
  }
  const int closed = LockedClose(voice);
  if (failure == 0 && closed < 0) failure = closed;
  if (failure < 0) nxapi_set_error(&voice->errorInfo, failure);
}

// Prepares the request on a record already attached to the handle and
// starts its thread; the record goes back when either fails.
int StartAsync(VOICE_INFO* voice, SYNTH_THREAD_INFO* info, const char* text, int len, int nTextType,
               int size) {
  const int ready = NXAPI_ReadySynthesize(voice, text, len, nTextType, size);
  if (ready != 0) {
    nxapi_detach_thread_record(voice, info);
    return ready;
  }
  if (NXAPI_CreateSynthesizeThread(info) != 0) {
    nxapi_detach_thread_record(voice, info);
    nxapi_request_release_user_dict(voice);
    return nxapi_set_error(&voice->errorInfo, NXAPI_NOT_SUPPORTED_ERROR);
  }
  return 0;
}

bool CalledFromEventThread(const VOICE_INFO* voice) { return nxapi_in_device_event(voice); }

// Stop and StopSynthesize; `device_only` is Stop's output-type check.
int StopRequest(VOICE_INFO* voice, bool device_only) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  // The playback thread runs the device events and must keep running for
  // the synthesis thread to finish. Asked before the thread lock is taken: that
  // thread may hold the library's lock, which a synthesis step holding
  // the thread lock waits for. Its events only come while a record is attached.
  if (CalledFromEventThread(voice)) {
    NXLOG_E("Invalid function call in event thread");
    return nxapi_set_global_error(NXAPI_NOT_SUPPORTED_ERROR);
  }
  // Asking for the record waits for the thread lock, which a thread's first
  // step holds through the SSML parse: announced first, the stop ends that
  // parse rather than waiting for it.
  nxapi_ssml_stop_begin(voice);
  const bool attached = nxapi_has_thread(voice);
  nxapi_ssml_stop_end(voice);
  if (!attached) return 0;
  // Only the device needs the playback library; buffer and file requests
  // stop without it.
  if (voice->OutputType == NXAPI_OUTPUT_DEVICE && !g_NXAPIDll.nxplay.bLinked) {
    return nxapi_set_error(&voice->errorInfo, NXAPI_DLL_NXPLAY_NOT_LINKING);
  }
  if (device_only && voice->OutputType != NXAPI_OUTPUT_DEVICE) {
    NXLOG_W("Invalid param");
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  const int stopped = nxapi_stop_thread(voice);
  if (stopped != 0) return nxapi_set_global_error(stopped);
  // Only once the thread has ended: its engine channel may be reading the
  // slot until then, and a slot freed early could be loaded by another
  // voice under it.
  if (voice->pEngine != nullptr) {
    if (const int released = nxapi_request_release_user_dict(voice); released != 0) {
      return nxapi_set_error(&voice->errorInfo, released);
    }
  }
  return 0;
}

using PlayControl = int (*)(int player);

int ControlPlayback(VOICE_INFO* voice, PlayControl NXPLAY_DLL::*control) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  const NXPLAY_DLL& nxplay = g_NXAPIDll.nxplay;
  if (!nxplay.bLinked) return nxapi_set_error(&voice->errorInfo, NXAPI_DLL_NXPLAY_NOT_LINKING);
  if (nxplay.*control == nullptr) return 0;
  // From the handle's own event thread a record is attached, and the thread lock
  // must not be waited for there (see StopRequest).
  if (CalledFromEventThread(voice) || nxapi_has_thread(voice)) (nxplay.*control)(voice->hPlay);
  return 0;
}

}  // namespace

int NXAPI_Speak(VOICE_INFO* voice, const char* text, int len, int nTextType) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    NXLOG_T("%s : nTextType = %d, OutputType = %d", "NXAPI_Speak", nTextType, voice->OutputType);
    switch (voice->OutputType) {
      case NXAPI_OUTPUT_DEVICE:
        // The device plays at the engine's rate; a requested output rate
        // applies to buffers and files only.
        if (voice->nOutputSampling != -1) {
          voice->nOutputSampling = -1;
          voice->dOutputRatio = 1.0;
        }
        return NXAPI_SynthesizeAsync(voice, text, len, nTextType, -1);
      case NXAPI_OUTPUT_FILE:
        return NXAPI_Synthesize(voice, text, len, nTextType, 0);
      case NXAPI_OUTPUT_BUFFER:
        return NXAPI_SynthesizeAsync(voice, text, len, nTextType, voice->nOutputBlockSize);
      default:
        return FailOutputType(voice);
    }
  });
}

int NXAPI_Synthesize(VOICE_INFO* voice, const char* text, int len, int nTextType, int size) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d", "NXAPI_Synthesize", nTextType, size);
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    if (voice->OutputType == NXAPI_OUTPUT_BUFFER && size != 0) {
      return Fail(voice, NXAPI_INCORRECT_SET_ERROR, "output type is multi buffer !!!");
    }
    if (voice->OutputType == NXAPI_OUTPUT_FILE && size != 0) {
      NXLOG_E("output size is not supported (%d)", size);
      return nxapi_set_error(&voice->errorInfo, NXAPI_INCORRECT_SET_ERROR);
    }
    if (voice->OutputType != NXAPI_OUTPUT_BUFFER && voice->OutputType != NXAPI_OUTPUT_FILE) {
      return FailOutputType(voice);
    }
    // The text buffers belong to the attached thread until it is stopped;
    // after NXAPI_Exit the steps' lock is gone.
    if (nxapi_has_thread(voice) || !nxapi_locks_exist()) {
      return nxapi_set_error(&voice->errorInfo, NXAPI_NOT_SUPPORTED_ERROR);
    }
    const int ready = NXAPI_ReadySynthesize(voice, text, len, nTextType, size);
    if (ready != 0) return ready;
    RunSynchronously(voice, nTextType);
    return 0;
  });
}

int NXAPI_SynthesizeAsync(VOICE_INFO* voice, const char* text, int len, int nTextType, int size) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d", "NXAPI_SynthesizeAsync", nTextType, size);
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    if (voice->OutputType == NXAPI_OUTPUT_FILE) {
      return Fail(voice, NXAPI_INCORRECT_SET_ERROR, "output type is file");
    }
    if (voice->OutputType != NXAPI_OUTPUT_DEVICE && voice->OutputType != NXAPI_OUTPUT_BUFFER) {
      return FailOutputType(voice);
    }
    if (voice->OutputType == NXAPI_OUTPUT_DEVICE && !g_NXAPIDll.nxplay.bLinked) {
      return Fail(voice, NXAPI_DLL_NXPLAY_NOT_LINKING, "nxplay lib is not linked");
    }
    // Refused before preparing: an attached thread may still be reading
    // the handle's text.
    SYNTH_THREAD_INFO* info = nullptr;
    const int attached = nxapi_attach_thread_record(voice, &g_NXAPIDll, nTextType, &info);
    if (attached == NXAPI_MEMORY_ALLOC_ERROR) return Fail(voice, attached, "memory alloc error");
    if (attached != 0) return nxapi_set_error(&voice->errorInfo, attached);
    return StartAsync(voice, info, text, len, nTextType, size);
  });
}

int NXAPI_Stop(VOICE_INFO* voice) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_Stop");
    return StopRequest(voice, true);
  });
}

int NXAPI_StopSynthesize(VOICE_INFO* voice) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_StopSynthesize");
    return StopRequest(voice, false);
  });
}

// Only the device pauses; synthesis goes on queuing audio meanwhile.
int NXAPI_Pause(VOICE_INFO* voice) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_Pause");
    return ControlPlayback(voice, &NXPLAY_DLL::pause);
  });
}

int NXAPI_Resume(VOICE_INFO* voice) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_Resume");
    return ControlPlayback(voice, &NXPLAY_DLL::restart);
  });
}

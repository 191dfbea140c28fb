// NXAPI_TextToFile: its checks, the request's segments written one after
// the other into one open file, and the clean-up.
#include <cstdio>

#include "audio/nxapi_inserted_audio.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "handle/nxapi_output_mode.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"
#include "output/nxapi_file_stream.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_one_engine_speak.h"
#include "synth/nxapi_synth_thread.h"
#include "synth/nxapi_synthesize.h"
#include "timing/nxsync_history.h"

namespace {


int Fail(VOICE_INFO* voice, int code, const char* message) {
  if (message != nullptr) NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

int CheckRequest(VOICE_INFO* voice, const char* text, int len, int nTextType) {
  const bool empty = text == nullptr || (nTextType != NXAPI_TEXT_UTF16 && text[0] == '\0');
  if (empty || len == 0 || len < -1) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  if (voice->OutputType == NXAPI_OUTPUT_DEVICE || voice->OutputType == NXAPI_OUTPUT_BUFFER) {
    return nxapi_set_error(&voice->errorInfo, NXAPI_INCORRECT_SET_ERROR);
  }
  // Without an output file there is nowhere to write: refused rather than
  // synthesized into nothing.
  if (voice->OutputType != NXAPI_OUTPUT_FILE) {
    NXLOG_E("output type is not supported (%d)", voice->OutputType);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INCORRECT_SET_ERROR);
  }
  if (!g_NXAPIDll.nxsave.bLinked) return nxapi_set_error(&voice->errorInfo, NXAPI_DLL_NXSAVE_NOT_LINKING);
  if ((nTextType & NXAPI_TEXT_SSML) != 0 && !g_NXAPIDll.nxssml.bLinked) {
    return nxapi_set_error(&voice->errorInfo, NXAPI_DLL_NXSSML_NOT_LINKING);
  }
  if (voice->pEngine == nullptr) return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_ENGINE_ERROR);
  // The text buffers belong to an attached thread until it is stopped;
  // after NXAPI_Exit the steps' lock is gone.
  if (nxapi_has_thread(voice) || !nxapi_locks_exist()) {
    return nxapi_set_error(&voice->errorInfo, NXAPI_NOT_SUPPORTED_ERROR);
  }
  return 0;
}

// What a segment changes on the handle, put back once the request is done,
// so the handle stays bound to its own engine.
struct SavedIdentity {
  char szSpeaker[NXAPI_SPEAKER_SIZE];
  char szType[NXAPI_SHORT_TEXT_SIZE];
  char szLang[NXAPI_SHORT_TEXT_SIZE];
  char szVersion[NXAPI_ENGINE_VERSION_SIZE];
};

template <typename From, typename To>
void CopyIdentity(const From& from, To* to) {
  nx_copy_text(to->szSpeaker, from.szSpeaker);
  nx_copy_text(to->szType, from.szType);
  nx_copy_text(to->szLang, from.szLang);
  nx_copy_text(to->szVersion, from.szVersion);
}

// Every segment in order into the open file; the first failure ends the
// request. The last segment's result.
int SpeakSegments(VOICE_INFO* voice, void* file) {
  SavedIdentity saved{};
  CopyIdentity(*voice, &saved);
  // A segment's volume holds for the segments after it that name none. It
  // is kept here rather than on the handle, whose volume is the host's to
  // change while the request runs.
  short volume = -1;
  int result = 0;
  while (VOICE_LIST_ITEM* item = voice->pVoiceList) {
    CopyIdentity(*item, voice);
    if (item->nVolume != -1) volume = item->nVolume;
    if (voice->pBackground != nullptr && voice->nBackgroundLevel == item->nLevel) {
      nxapi_release_background(voice);
    }
    result = OneEngine_SyncSpeak(voice, item, volume, file);
    DeleteVoiceFromVoiceList(voice);
    ++voice->nSegmentIndex;
    if (result < 0) break;
  }
  CopyIdentity(saved, voice);
  return result;
}

// The voice list and buffers as for any request, without the word history:
// files keep no word timing, and without it engines do not report it.
int InitRequest(VOICE_INFO* voice, int nTextType) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  const int init = InitSynthesize(&g_NXAPIDll, voice, nTextType);
  nxsync_history_free(voice->pSyncHistory);
  voice->pSyncHistory = nullptr;
  return init;
}

void CloseRequest(VOICE_INFO* voice) {
  nxapi_release_background(voice);
  NxapiLock lock(NXAPI_LOCK_THREAD);
  CloseSynthesize(&g_NXAPIDll, voice, -1);
}

int RunToFile(VOICE_INFO* voice, int nTextType) {
  int result = InitRequest(voice, nTextType);
  if (result == 0) {
    void* file = nxapi_open_output_file(voice);
    if (file == nullptr) {
      NXLOG_E("Can't create (%s) file", voice->szOutputFile);
      result = nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
    } else {
      result = SpeakSegments(voice, file);
      if (g_NXAPIDll.nxsave.closeFile(file) < 0 && result == 0) {
        NXLOG_E("Can't close (%s) file", voice->szOutputFile);
        result = nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
      }
    }
  }
  CloseRequest(voice);
  if (result < 0) nxapi_set_error(&voice->errorInfo, result);
  return result < 0 ? result : 0;
}

}  // namespace

int NXAPI_TextToFile(VOICE_INFO* voice, const char* text, int len, int nTextType) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_TextToFile", nTextType);
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    if (const int refused = CheckRequest(voice, text, len, nTextType); refused != 0) return refused;
    if (const int ready = NXAPI_ReadySynthesize(voice, text, len, nTextType, 0); ready != 0) return ready;
    return RunToFile(voice, nTextType);
  });
}

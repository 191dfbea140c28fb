// The pull API: a caller opens a request on a buffer-output handle, pulls
// its audio block by block on its own thread, and closes it.

#include <climits>

#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_inserted_audio.h"
#include "audio/nxapi_resample.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "output/nxapi_buffer_pull.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_synth_thread.h"
#include "synth/nxapi_synthesize.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync_history.h"

namespace {

constexpr int kLastFormat = 8;
constexpr int kFirstWavFormat = 5;
constexpr int kFirstMuLawWav = 6;

int Fail(VOICE_INFO* voice, int code, const char* message) {
  NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// The checks of NXAPI_BufferOpen that need no engine, in their order.
int CheckOutputSetting(VOICE_INFO* voice, int nTextType, int size) {
  const int format = voice->nBufferFormat;
  if ((nTextType & NXAPI_TEXT_SSML) && !g_NXAPIDll.nxssml.bLinked) {
    return Fail(voice, NXAPI_DLL_NXSSML_NOT_LINKING, "Error linking nxssml");
  }
  if ((nTextType & NXAPI_TEXT_UTF8) && !g_NXAPIDll.nxconv.bLinked) {
    return Fail(voice, NXAPI_DLL_NXCONV_NOT_LINKING, "Error linking nxconv");
  }
  if (voice->OutputType == NXAPI_OUTPUT_DEVICE || voice->OutputType == NXAPI_OUTPUT_FILE) {
    return Fail(voice, NXAPI_INCORRECT_SET_ERROR, "Incorrect set");
  }
  if (format >= 1 && format <= kLastFormat && !g_NXAPIDll.nxsave.bLinked) {
    return Fail(voice, NXAPI_DLL_NXSAVE_NOT_LINKING, "Error linking nxsave");
  }
  if (format > kLastFormat) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  // A WAV block is a whole file: only the whole request makes one.
  if (format >= kFirstWavFormat && size != 0) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  // -1 is the frame size; any other negative size names no block.
  if (size < -1) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  return 0;
}

int CheckText(VOICE_INFO* voice, const char* text, int len, int nTextType) {
  if (nTextType != NXAPI_TEXT_UTF16 && (text == nullptr || text[0] == '\0')) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  if (text == nullptr || len == 0 || len < -1) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  return 0;
}

// Everything an open pull request holds goes, and the channel it had open
// is closed; a channel the engine no longer knows counts as closed.
int ReleasePullRequest(VOICE_INFO* voice) {
  int closed;
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    closed = nxapi_release_request(voice);
  }
  nx_free(voice->pText);
  voice->pText = nullptr;
  voice->nTextLen = 0;
  if (closed == NXENGINE_ID_NOTFOUND_ERROR) return 0;
  return closed != 0 ? nxapi_set_error(&voice->errorInfo, closed) : 0;
}

int OpenRequest(VOICE_INFO* voice, const char* text, int len, int nTextType, int size) {
  if (const int checked = CheckOutputSetting(voice, nTextType, size); checked != 0) return checked;
  if (voice->pEngine == nullptr) return Fail(voice, NXAPI_INVALID_ENGINE_ERROR, "Invalid engine");
  if (const int loaded = nxapi_ensure_engine_loaded(voice); loaded != 0) return loaded;
  if (const int checked = CheckText(voice, text, len, nTextType); checked != 0) return checked;
  // An asynchronous request owns the handle's request state until it is
  // stopped.
  if (nxapi_has_thread(voice)) return nxapi_set_error(&voice->errorInfo, NXAPI_NOT_SUPPORTED_ERROR);
  // A request left open would keep its engine channel for good.
  if (voice->pBufferInfo != nullptr) ReleasePullRequest(voice);
  nxapi_release_background(voice);
  if (const int ready = NXAPI_ReadySynthesize(voice, text, len, nTextType, size); ready != 0) return ready;
  int built;
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    built = InitSynthesize(&g_NXAPIDll, voice, voice->nTextType);
  }
  if (built != 0) {
    ReleasePullRequest(voice);
    return nxapi_set_error(&voice->errorInfo, built);
  }
  BUFFER_INFO* info = voice->pBufferInfo;
  info->nPullBlockStart = -1;
  info->nPullBlockEnd = 0;
  voice->nPullSequence = 0;
  return 0;
}

// The request's word history for the caller, created if the request has
// none yet, carrying the ratio its sample values are scaled by.
SYNC_HISTORY* HistoryForCaller(VOICE_INFO* voice) {
  if (voice->pSyncHistory == nullptr) voice->pSyncHistory = nxsync_history_new(1.0);
  if (voice->pSyncHistory != nullptr) {
    voice->pSyncHistory->dOutputRatio = voice->nOutputSampling == -1 ? 1.0 : voice->dOutputRatio;
  }
  return voice->pSyncHistory;
}

int NextBlock(VOICE_INFO* voice, char** block) {
  const int format = voice->nBufferFormat;
  if (format == kFirstWavFormat) return get_wav(&g_NXAPIDll, voice, block, 1);
  if (format >= kFirstMuLawWav) return get_wav(&g_NXAPIDll, voice, block, 2);
  return get_pcm(&g_NXAPIDll, voice, block);
}

int PullBlock(VOICE_INFO* voice, void** block, SYNC_HISTORY** history) {
  NXLOG_T("%s : %d", "NXAPI_GetBuffer_Sync", history != nullptr);
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (block == nullptr) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  *block = nullptr;
  if (voice->OutputType != NXAPI_OUTPUT_BUFFER) {
    return Fail(voice, NXAPI_INCORRECT_SET_ERROR, "NXAPI_INCORRECT_SET_ERROR");
  }
  // A buffer request with a thread is an asynchronous one, not ours.
  if (voice->pBufferInfo == nullptr || nxapi_has_thread(voice)) {
    return Fail(voice, NXAPI_NOT_OPENBUFFER_ERROR, "NXAPI_NOT_OPENBUFFER_ERROR");
  }
  BUFFER_INFO* info = voice->pBufferInfo;
  // A request that failed has lost audio: saying it ended would hide that.
  if (info->nPullFailure < 0) return nxapi_set_error(&voice->errorInfo, info->nPullFailure);
  if (history != nullptr) {
    *history = HistoryForCaller(voice);
  } else {
    nxapi_mark_table_free(voice->pMarkTable);
    voice->pMarkTable = nullptr;
  }
  info->nPullBlockStart = info->nPullBlockEnd;
  char* bytes = nullptr;
  const int result = NextBlock(voice, &bytes);
  if (result < 0) info->nPullFailure = result;
  if (result < 1) return result;
  if (result > INT_MAX - info->nPullBlockEnd) {
    // The stream positions count in int: a request this long is cut here
    // rather than wrapping them.
    nx_free(bytes);
    info->nPullFailure = Fail(voice, NXAPI_INVALID_VALUE_ERROR, "Invalid value");
    return info->nPullFailure;
  }
  info->nPullBlockEnd += result;
  *block = bytes;
  return result;
}

int CloseRequest(VOICE_INFO* voice) {
  NXLOG_T("%s", "NXAPI_BufferClose");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (voice->OutputType == NXAPI_OUTPUT_DEVICE || voice->OutputType == NXAPI_OUTPUT_FILE) {
    NXLOG_E("Incorrect set : %d", voice->OutputType);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INCORRECT_SET_ERROR);
  }
  if (voice->pBufferInfo == nullptr || nxapi_has_thread(voice)) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  return ReleasePullRequest(voice);
}

}  // namespace

int NXAPI_BufferOpen(VOICE_INFO* handle, const char* text, int len, int nTextType, int size) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d", "NXAPI_BufferOpen", nTextType, size);
    if (handle == nullptr) return NXAPI_INVALID_HANDLE();
    return OpenRequest(handle, text, len, nTextType, size);
  });
}

int NXAPI_GetBuffer(VOICE_INFO* handle, void** block) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return PullBlock(handle, block, nullptr); });
}

int NXAPI_GetBuffer_Sync(VOICE_INFO* handle, void** block, SYNC_HISTORY** history) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return PullBlock(handle, block, history); });
}

void NXAPI_FreeBuffer(void* block) { nx_free(block); }

int NXAPI_BufferClose(VOICE_INFO* handle) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return CloseRequest(handle); });
}

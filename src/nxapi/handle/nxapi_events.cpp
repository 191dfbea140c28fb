
#include "handle/nxapi_events.h"

#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "nxapi/nxapi.h"

namespace {

bool IsSyncEvent(int id) {
  return id == AUDIO_EVENT_SEGMENT || id == AUDIO_EVENT_TTS_MARK || id == AUDIO_EVENT_WORD ||
         id == AUDIO_EVENT_SENTENCE;
}

}  // namespace

void nxapi_event_dispatch(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  if (voice == nullptr || voice->pfnEvent == nullptr) return;
  if (voice->OutputType == NXAPI_OUTPUT_FILE && IsSyncEvent(id)) return;
  voice->pfnEvent(voice, id, param);
}

void nxapi_raise_event(VOICE_INFO* voice, int id, int error) {
  if (voice->pfnEvent == nullptr || (voice->nEventMask & id) == 0) return;
  EVENT_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.nError = error;
  voice->pfnDispatch(voice, id, &param);
}

int NXAPI_SetEvent(VOICE_INFO* handle, NXAPI_EVENT_CALLBACK callback, int mask) {
  NXLOG_T("%s : %d", "NXAPI_SetEvent", mask);
  if (handle == nullptr) return NXAPI_INVALID_HANDLE();
  if (callback == nullptr || mask < 0) {
    NXLOG_E("Invalid param");
    return nxapi_set_error(&handle->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  handle->pfnEvent = callback;
  handle->pfnDispatch = nxapi_event_dispatch;
  handle->nEventMask = static_cast<short>(mask & 0xFFFF);
  return 0;
}

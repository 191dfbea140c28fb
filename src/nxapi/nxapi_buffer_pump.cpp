/*
 * Does nothing without an event callback; otherwise adds each block's length to nBytesDelivered
 * and, when the mask selects buffer events, dispatches every non-empty block whose flag is not
 * negative.
 */
#include "nxapi_buffer_pump.h"

#include <cstring>

#include "nxapi/nxapi_events.h"

void nxapi_buffer_pump(VOICE_INFO* voice, const char* block, int len, int flag) {
  if (voice->pfnEvent == nullptr) return;
  if (len > 0) voice->nBytesDelivered += len;
  if ((voice->nEventMask & AUDIO_EVENT_AUDIO_BUFFER) && flag >= 0 && block != nullptr && len > 0) {
    EVENT_PARAM param;
    std::memset(&param, 0, sizeof param);
    param.nBufferSize = len;
    param.pAudioBuffer = const_cast<char*>(block);
    voice->pfnDispatch(voice, AUDIO_EVENT_AUDIO_BUFFER, &param);
  }
}

// Questions every stage of the output path asks of a request.
#pragma once

#include "audio/nxapi_frame_buffer.h"
#include "handle/voice_info.h"

// True when the request's audio is converted to another rate on its way
// out: a rate was asked for, it differs from the engine's, and the audio
// does not go to the sound device (which never converts).
inline bool nxapi_converting(const VOICE_INFO* voice) {
  return voice->nOutputSampling != -1 && voice->nOutputSampling != voice->audio.audiofmt.nSampling &&
         voice->OutputType != NXAPI_OUTPUT_DEVICE;
}

// True when nothing leaves before the request ends: file output, or a
// block size of 0, keeps every byte in the remainder.
inline bool nxapi_output_held(const VOICE_INFO* voice) {
  return voice->OutputType == NXAPI_OUTPUT_FILE || voice->pBufferInfo->nUserSize == 0;
}

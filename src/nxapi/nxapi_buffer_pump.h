// Buffer output: each block reaches the caller as an AUDIO_EVENT_AUDIO_BUFFER
// event on the thread that runs the request.
#pragma once

#include "voice_info.h"

#define NXAPI_PUMP_BLOCK 0
#define NXAPI_PUMP_LAST 1
#define NXAPI_PUMP_END (-1)

// Delivers one block (flag NXAPI_PUMP_BLOCK) or marks the end of the
// request's audio (NXAPI_PUMP_END). Word, sentence and mark events follow
// the audio once word timing is tracked per request.
void nxapi_buffer_pump(VOICE_INFO* voice, const char* block, int len, int flag);

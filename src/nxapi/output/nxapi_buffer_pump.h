// Buffer output: each block reaches the caller as an AUDIO_EVENT_AUDIO_BUFFER
// event on the thread that runs the request.
#pragma once

#include "handle/voice_info.h"

#define NXAPI_PUMP_BLOCK 0
#define NXAPI_PUMP_LAST 1
#define NXAPI_PUMP_END (-1)

// Delivers one block (flag NXAPI_PUMP_BLOCK), then the segment, sentence,
// mark and word events of the words whose audio has now gone out entirely;
// the end marker (NXAPI_PUMP_END) reports every word and mark left.
void nxapi_buffer_pump(VOICE_INFO* voice, const char* block, int len, int flag);

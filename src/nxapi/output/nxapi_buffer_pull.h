// The block logic of the pull API: engine audio of the open request,
// converted to the output rate, encoded in the handle's buffer format and
// cut into the caller's blocks.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

// One pull step: works through the head of the voice list until audio is
// ready. Returns its byte count (converted PCM, *pcm a new nx_malloc buffer
// the caller frees), 0 once the voice list is empty, or a negative code.
int NXAPI_GetBuffer1(NXAPI_DLL* modules, VOICE_INFO* voice, char** pcm);

// The next block in the handle's buffer format (raw PCM or formats 1 to
// 4): its length with *block a new nx_malloc buffer, 0 when the request
// is exhausted, or a negative code (no block in either case).
int get_pcm(NXAPI_DLL* modules, VOICE_INFO* voice, char** block);

// The next block wrapped as a WAV file image: variant 1 holds 16-bit PCM
// (format 5), variant 2 the payload get_pcm encoded (formats 6 to 8).
// Results as get_pcm.
int get_wav(NXAPI_DLL* modules, VOICE_INFO* voice, char** block, int variant);

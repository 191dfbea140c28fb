// Pull-side frame assembly: one engine frame of the head voice-list item
// per call, through the voice effect, the background mix and the word
// timing, at the engine's rate (the caller converts it on saving).
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

// Places the frame's bytes at *buffer + offset, where *buffer is an
// nx_malloc buffer of *capacity bytes; it is grown (and *capacity updated)
// when the frame does not fit. An item whose audio is discarded is run
// until the engine has no more. Returns the bytes placed; 0 at the end of
// the item's speech (its channel closed); a negative engine code, or -7
// when memory runs out.
int GetFrame_FixedBlock(NXAPI_DLL* modules, VOICE_INFO* voice, char** buffer, int* capacity, int offset);

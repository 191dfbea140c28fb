// The steps of one request: building its voice list, producing one block
// of output at a time, and closing it. They run on the synthesis thread of
// an asynchronous request, or on the caller's thread for NXAPI_Synthesize.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

// Synthesis thread states.
#define NX_THREAD_INIT 0
#define NX_THREAD_SYNTHESIZING 1
#define NX_THREAD_STOP_REQUESTED 2
#define NX_THREAD_FINISHED 3

// Builds the voice list and the request's buffers. 0 or a negative code.
int InitSynthesize(NXAPI_DLL* modules, VOICE_INFO* voice, int nTextType);

// Ends the request: the file is written or AUDIO_EVENT_SYNTH_END raised for
// non-device output (WM_QUIT posted to `threadId` when it is >= 0), then
// everything the request created is released.
int CloseSynthesize(NXAPI_DLL* modules, VOICE_INFO* voice, int threadId);

// Releases everything a request created (voice list, word and mark tables,
// parser data, channel, frame state, effect, converter) without announcing
// its end. Returns the engine's result of closing the open channel (0 when
// none was open); the caller decides what it means.
int nxapi_release_request(VOICE_INFO* voice);

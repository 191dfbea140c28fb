// One synthesis step of a request.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

// Produces at most one block of output: a count >= 0, -1 when the voice
// list is empty (the normal end), another negative code on failure.
// `thread` may be null (synchronous requests); a failure that must stop the
// request sets its state to NX_THREAD_STOP_REQUESTED.
struct SYNTH_THREAD_INFO;
int Synthesize(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice);

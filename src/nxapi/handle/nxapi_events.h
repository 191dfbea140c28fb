// Event delivery to the host's callback.
#pragma once

#include "handle/voice_info.h"
#include "nxapi/nxapi_events.h"

// Calls the handle's callback, except that file output never hears of
// segments, marks, words or sentences.
void nxapi_event_dispatch(VOICE_INFO* voice, int id, EVENT_PARAM* param);

// True while the calling thread is inside the callback of one of `voice`'s
// events (at any depth of nested callbacks).
bool nxapi_in_event_of(const VOICE_INFO* voice);

// Raises `id` with a zeroed record when its bit is in the handle's mask and
// a callback is registered; `error` goes into nError.
void nxapi_raise_event(VOICE_INFO* voice, int id, int error);

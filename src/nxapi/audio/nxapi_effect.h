// The voice effect of a request: the effect module's handle, opened for a
// kind-3 item when its engine channel opens and closed with the item or the
// request.
//
// No SDK lock is held around the module's calls. The module guards its own
// table of handles and counts its users, so closing one handle ends only
// that handle; one handle is used by one synthesis thread at a time (its
// voice handle's), and the handles of different voice handles are processed
// side by side.
#pragma once

#include "linking/nxapi_dll.h"

// A handle of effect `effectId` at `rate` Hz; null when the module is not
// linked, has no open or buffer entry point, or refuses.
void* nxapi_effect_open(const NXEFFECT_DLL& effect, int effectId, int rate);

// Runs the `bytes` bytes at *buffer + at through the effect and puts its
// output in their place. *buffer holds *room bytes (from the SDK's
// allocator); an output that does not fit behind `at` first grows the
// buffer, so nothing is written past it and nothing is cut. Returns the
// output's length; `bytes` (the frame untouched) when there is no handle or
// the effect gives nothing back; NXAPI_MEMORY_ALLOC_ERROR when the room
// cannot be had (the frame is left as it was).
int nxapi_effect_apply(const NXEFFECT_DLL& effect, void* handle, char** buffer, int* room, int at, int bytes);

// Closes `*handle` and clears it; nothing for null.
void nxapi_effect_close(const NXEFFECT_DLL& effect, void** handle);

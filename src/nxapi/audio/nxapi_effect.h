// The voice effect of a request: the effect module's handle, opened for a
// kind-3 item at its first frame and closed with the item or the request.
//
// Each call into the module runs under the frame lock and nothing is held
// between calls. The module keeps one context per handle behind its own
// library lock, so requests of different voice handles apply their effects
// side by side; holding a lock from open to close would instead make the
// next synthesis step of the request wait on a lock held across steps while
// another handle's step waits on it under the thread lock.
#pragma once

#include "linking/nxapi_dll.h"

// A handle of effect `effectId` at `rate` Hz; null when the module is not
// linked, has no open entry point or refuses.
void* nxapi_effect_open(const NXEFFECT_DLL& effect, int effectId, int rate);

// Runs `bytes` of `*frame` through the effect. The result replaces the
// frame's bytes: in place when `grow` is false (the caller's buffer has the
// room), else in `*frame` resized through the SDK's hooks. Returns the new
// length, or `bytes` when the effect gave nothing back.
int nxapi_effect_apply(const NXEFFECT_DLL& effect, void* handle, char** frame, int bytes, bool grow);

// Closes `*handle` and clears it; nothing for null.
void nxapi_effect_close(const NXEFFECT_DLL& effect, void** handle);

// What every GPC operation does first, and the engine channel its engine
// calls name.
#pragma once

#include "handle/voice_info.h"

// Logs the operation's name; then 0 when the handle has an engine, loaded
// (on demand) if it was not. Otherwise the code: -1 for a null handle (the
// process's last error), -10 without an engine, or the load's code (both
// the handle's last error).
int nxapi_gpc_enter(VOICE_INFO* voice, const char* operation);

// The channel of the handle's pull request, -1 when it has none.
int nxapi_gpc_channel(const VOICE_INFO* voice);

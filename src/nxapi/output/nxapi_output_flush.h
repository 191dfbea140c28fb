// Handing out what a request left in the remainder.
#pragma once

#include "handle/voice_info.h"

// To the file (written in one piece), or to the caller as one last block
// followed by the end marker. 0 or a negative code.
int nxapi_flush_remainder(VOICE_INFO* voice);

// The mapping of positions in the parsed text back to the caller's SSML.
#pragma once

#include "handle/voice_info.h"

// A position in the parsed text (segment offset + engine offset) to the
// byte offset in the SSML the parser was given. Positions of requests
// without SSML state pass unchanged; false when there is nothing to map
// with.
bool nxapi_ssml_map_position(const VOICE_INFO* voice, int* position);

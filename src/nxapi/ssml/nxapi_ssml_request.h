// SSML requests: the voice list built from the SSML parser's segments.
#pragma once

#include "handle/voice_info.h"

// Parses the handle's text under the SSML lock and appends one voice-list
// item per segment; loads the engines the segments name (load state 3) and
// recreates the sync table. The parser's error block lands in the handle
// and its entries, formatted, in the last-error message: an entry that is
// not recovered (severity other than 6) fails the request with -6; no
// segment fails it with -9. 0 or a negative code.
int nxapi_ssml_build_voice_list(VOICE_INFO* voice);

// SSML requests: the voice list built from the SSML parser's segments, the
// mapping of positions in the parsed text back to the caller's SSML, and the
// request's SSML state (kept in pSsmlSync) with the temporary audio copies
// the parser handed over.
#pragma once

#include "voice_info.h"

// Parses the handle's text under g_csSsml and appends one voice-list item
// per segment; loads the engines the segments name (load state 3) and
// recreates the sync table. The parser's error block lands in the handle
// and its entries, formatted, in the last-error message: an entry that is
// not recovered (severity other than 6) fails the request with -6; no
// segment fails it with -9. 0 or a negative code.
int nxapi_ssml_build_voice_list(VOICE_INFO* voice);

// A position in the parsed text (segment offset + engine offset) to the
// byte offset in the SSML the parser was given. Positions of requests
// without SSML state pass unchanged; false when there is nothing to map
// with.
bool nxapi_ssml_map_position(const VOICE_INFO* voice, int* position);

// Releases the SSML state of the request and deletes the temporary audio
// copies; nothing for a request without one.
void nxapi_ssml_release(VOICE_INFO* voice);

// SSML requests: the voice list built from the SSML parser's segments.
#pragma once

#include "handle/voice_info.h"
#include "modules/nxssml.h"

// Parses the handle's text under the SSML lock and appends one voice-list
// item per segment; loads the engines the segments name (load state 3) and
// recreates the sync table. The parser's error block lands in the handle
// and its entries, formatted, in the last-error message: an entry that is
// not recovered (severity other than 6) fails the request with -6; no
// segment fails it with -9. 0 or a negative code.
int nxapi_ssml_build_voice_list(VOICE_INFO* voice);

// The parse of the handle's text and everything that needs the SSML lock:
// the parser's errors (as nxapi_ssml_build_voice_list reports them), the
// engines the segments name loaded and registered with the parser. On
// success *segments and *sync hold the parser's results, to be released
// through the parser, and *max_words the largest sync word count.
int nxapi_ssml_parse_segments(VOICE_INFO* voice, NXSSML_SEGMENTS** segments, NXSSML_SYNC_DATA** sync, int* max_words);

// The speaker of a segment's speaker string: everything before "_effect",
// at most NXAPI_SPEAKER_SIZE - 1 bytes.
void nxapi_ssml_base_speaker(const char* speaker_string, char (&out)[NXAPI_SPEAKER_SIZE]);

// Stops that end an SSML parse early. The parse of a request runs in its
// synthesis thread's first step, under the thread lock, and may take long
// for a long text; a stop cannot take that lock before the step ends, so
// it announces itself here first, and the parser, asking between pieces of
// its work, ends the parse of that handle.
#pragma once

#include "handle/voice_info.h"

// A stop of `voice` begins: a parse of its text, under way or starting
// before nxapi_ssml_stop_end, ends early.
void nxapi_ssml_stop_begin(VOICE_INFO* voice);

// The stop of `voice` has ended: its next request parses as usual.
void nxapi_ssml_stop_end(VOICE_INFO* voice);

// True between nxapi_ssml_stop_begin and nxapi_ssml_stop_end for `voice`
// (a failed first step then ends the request as stopped, not as failed).
bool nxapi_ssml_stop_pending(const VOICE_INFO* voice);

// The parser's question during the parse of `voice`'s text (the user
// pointer of its abort check): nonzero when a stop of it has begun.
int nxapi_ssml_abort_check(void* voice);

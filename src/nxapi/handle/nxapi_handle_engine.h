// Engine-facing helpers of voice handles for the rest of the SDK.
#pragma once

#include "nxapi/nxapi_engine.h"

// The speaker part of a voice name that may carry "_effect<n>": the text
// before "_effect" (the whole name without it), in a zeroed buffer.
void nxapi_speaker_of_ssml_name(const char* name, char (&speaker)[NXAPI_SPEAKER_SIZE]);

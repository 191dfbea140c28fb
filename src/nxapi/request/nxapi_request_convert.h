// Code conversion of a request's text.
#pragma once

#include "handle/voice_info.h"

// Converts the handle's text to its engine's code page (see the request
// preparation); 0, or a negative code with the handle's error set.
int convertText(VOICE_INFO* voice);

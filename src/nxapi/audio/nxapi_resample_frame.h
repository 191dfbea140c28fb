// Rate conversion of a request's audio, piece by piece, through the
// handle's resampler slot.
#pragma once

struct VOICE_INFO;

// Converts one piece of the handle's audio in place (the buffer is
// reallocated through the SDK's hooks when its length changes), or drains
// and closes the handle's slot when len <= 0. Returns the output length.
int SetFrame_Resampling(VOICE_INFO* voice, char** buffer, int len);

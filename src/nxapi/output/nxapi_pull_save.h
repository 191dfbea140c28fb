// Saving pulled audio for the buffer API: blocks are converted to the
// output rate on their way into the remainder, and the converter is
// drained when the caller asks for the final flush.
#pragma once

struct VOICE_INFO;

// Returns the bytes that went into the remainder (0 on failure, with -7 as
// the handle's last error when memory ran out).
int SaveRemBuffer2(VOICE_INFO* voice, const char* data, int len, int flush);

// Preparing a request on the caller's thread: checking the text, reading it
// from a file when asked, converting it to the engine's code page with a
// map back to the caller's positions, and the preprocessor.
#pragma once

#include "handle/voice_info.h"

// Conversion kinds of a request.
#define NX_CONV_NONE 0
#define NX_CONV_MULTIBYTE_SSML 1
#define NX_CONV_UTF8 2
#define NX_CONV_UTF16_SSML 3

// Loads the handle's engine on demand (load state 2) when it is not loaded.
// 0, NXAPI_INVALID_ENGINE_ERROR without an engine, or the load's code.
int nxapi_ensure_engine_loaded(VOICE_INFO* voice);

// Copies `length` bytes of the caller's text into a new working buffer
// (pText, nTextLen; the previous one must be gone): refused (-1, the handle's
// error) when the text is too long for the pipeline, when a NUL inside
// contradicts `length`, or when UTF-8 text (bit of nTextType) is not valid
// UTF-8; -7 when memory runs out.
int nxapi_copy_request_text(VOICE_INFO* voice, const char* text, long length, int nTextType);

// The preprocessor module, when linked, may hand back a replacement for the
// whole working text; nothing changes when it does not. The module's result
// (0 when it is not linked): 2 and above say the text is SSML now.
int nxapi_preprocess_text(VOICE_INFO* voice);

int NXAPI_ReadySynthesize(VOICE_INFO* voice, const char* text, int len, int nTextType, int size);

// Room a text buffer of `length` bytes gets, so conversion never grows it.
inline long nxapi_text_room(long length) { return length * 4 + 10; }

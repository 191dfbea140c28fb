// What the SDK does to an engine's phoneme text before the caller sees it:
// the cut at the first separator and the decoding of the numeric formats.
#pragma once

// Keeps `text` (reported length `length`) up to the first separator of the
// engine language `lang` ("jpn" and "JPN" have three more), clearing the
// rest. The kept length, or a status: NXAPI_PHONEME_CUT_NO_TEXT for null,
// NXAPI_PHONEME_CUT_UNTERMINATED when no zero ends it within length + 1
// bytes, NXAPI_PHONEME_CUT_EMPTY for an empty text.
int nxapi_cut_phonemes(char* text, int length, const char* lang);

// Turns `length` bytes of engine text in format 1 (";"-separated tokens,
// each leading blank a space, then the code after "&#x" in hexadecimal) or
// format 2 (";"-separated decimal codes) into UTF-8 in a new zeroed buffer
// (the SDK's allocator) at *out, with its length in *outLength. Byte order
// marks go with the code after them; zero-width joiners and non-joiners
// and the combining acute accent go. 0, NXAPI_MEMORY_ALLOC_ERROR, or
// NXAPI_DLL_NXCONV_NOT_LINKING when the converter that writes UTF-8 is not
// linked.
int nxapi_decode_phonemes(const char* text, int length, int format, char** out, int* outLength);

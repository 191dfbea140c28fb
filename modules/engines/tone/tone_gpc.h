// GPC objects: the engine's analysis of a text, held for the SDK. A tone GPC
// object is one block holding the text and the prosody to speak it with; it
// can be cloned, copied, changed, written to and read from a file, and
// synthesized like the text itself (GPCToBufferEX_UserConfig).
//
// Counts: count1 is the number of words of the text, count2 its length in
// bytes (the room the object keeps for it). GetGPC's seven outputs, each
// optional: int* count1, int* count2, const char** text (the object's own,
// valid while the object lives and is not changed), int* pitch, int* speed,
// int* volume, int* pause (-1: the engine's value at synthesis time).
// ChangeGPC (result, gpc, target, replacement, context, option) makes a new
// object from gpc with the text target (const char*, not empty) replaced by
// replacement (const char*): option 0 the first occurrence, 1 all of them;
// context, when not null, is a const int[4] of pitch, speed, volume, pause
// for the new object (-1 keeps a value). *result gets the number of
// replacements, or an error with a null return. The file form is
// "TONEGPC 1\n", one line of ten numbers (count1 count2 pitch speed volume
// pause dictIdx textType configIdx textLength), then the text's bytes.
#pragma once

#include <cstdint>

#include "nxapi/nxapi_callbacks.h"
#include "tone_prosody.h"

struct ToneGpc {
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  int32_t count1;
  int32_t count2;
  int32_t textLength;
  ToneProsody prosody;
  int32_t dictIdx;
  int32_t textType;
  int32_t configIdx;
  // count2 + 1 bytes of text follow the header.
};

// The object behind a handed-out pointer, null when it is not one.
ToneGpc* tone_gpc_from(void* pointer);
const char* tone_gpc_text(const ToneGpc* gpc);

// The counts of a text: 1, or TONE_ERR_ARGUMENT / TONE_ERR_TOO_LONG.
int tone_gpc_counts(const char* text, int* count1, int* count2);

// A new object with room for count2 bytes, holding text when given (null
// when text does not fit or memory runs out).
ToneGpc* tone_gpc_allocate(int count1, int count2, const char* text);
int tone_gpc_free(void* pointer);
ToneGpc* tone_gpc_clone(void* pointer);
int tone_gpc_copy(void* source, void* target);

// Fills an object from a text and the values of the analysis call: 1, or
// TONE_ERR_ARGUMENT / TONE_ERR_BUFFER (the text does not fit the object).
int tone_gpc_fill(void* pointer, const char* text, const ToneProsody* prosody, int dictIdx,
                  int textType, int configIdx);

int tone_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6,
                 void* out7);
ToneGpc* tone_gpc_change(int* result, void* pointer, const void* target, const void* replacement,
                         const void* context, int option);

// 0, or TONE_ERR_ARGUMENT / TONE_ERR_FILE.
int tone_gpc_write(void* pointer, const char* path);
ToneGpc* tone_gpc_load(const char* path);

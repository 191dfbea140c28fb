// GPC objects: the engine's analysis of a text, held for the SDK. A tone GPC
// object holds the text and its plan as the voice would speak it at the
// time of the analysis: every entry (a word with the silence after it, a
// pause) with its text range and its duration in samples, the rate and the
// prosody. Rendering it (GPCToBufferEX_UserConfig) gives exactly the audio
// of the text spoken then; changing a word's duration changes that word's
// audio and moves what follows.
//
// Counts: count1 is the number of entries of the plan (words and pauses,
// the first and last pauses included), count2 the text's length in bytes;
// AllocGPC makes room for that many of each.
//
// GetGPC (gpc, out1..out7), each optional: int* count1 (entries held),
// int* count2 (text bytes), const char** text (the object's own, valid while
// it lives), const int* word (in: the index of a word, counting words only,
// whose details the last three receive), int* start and int* end (its byte
// range in the text), int* samples (how long its tone sounds). A word index
// out of range is TONE_ERR_ARGUMENT.
//
// ChangeGPC (result, gpc, target, replacement, context, option): option
// TONE_GPC_CHANGE_WORD_DURATION, target a const int* word index,
// replacement a const int* new tone length in ms (0..TONE_GPC_MAX_WORD_MS),
// context unused. Returns a new object, the copy with that change, and
// *result 0; otherwise null and *result an error.
//
// Rendering keeps its place in the object: state 0 starts the object from
// its beginning, 1 continues it (and answers 1 with no bytes once it has
// ended), 2 abandons it. The thread argument is not used, so objects render
// independently of the voice's text slots; the prosody arguments are not
// used either, the object keeping what it was analysed with. An object of
// another rate than the loaded voice's is refused.
//
// Files: the shared GPC envelope (gpc_file.h), engine GPC_FILE_ENGINE_TONE,
// the module's language suffix, with the payload: rate, pitch, speed,
// volume, pause, the text (length-prefixed), the entry count and each
// entry's seven fields (tone_plan.h order).
#pragma once

#include <cstdint>

#include "tone_plan.h"

#define TONE_GPC_CHANGE_WORD_DURATION 0
#define TONE_GPC_MAX_WORD_MS 60000

struct ToneGpc;

// The object behind a handed-out pointer, null when it is not one.
ToneGpc* tone_gpc_from(void* pointer);

// The counts of a text as the voice would speak it now (see tone_gpc.h):
// 1, or an error.
int tone_gpc_counts(const char* text, const ToneProsody* requested, int* count1, int* count2);

// A new object with room for count1 entries and count2 bytes of text,
// holding text when given (null when it does not fit or memory runs out).
ToneGpc* tone_gpc_allocate(int count1, int count2, const char* text);
int tone_gpc_free(void* pointer);
ToneGpc* tone_gpc_clone(void* pointer);
int tone_gpc_copy(void* source, void* target);

// Analyses text into the object as the voice would speak it now: 1, or
// TONE_ERR_ARGUMENT, TONE_ERR_NOT_LOADED, TONE_ERR_BUFFER (no room).
int tone_gpc_fill(void* pointer, const char* text, const ToneProsody* requested, int dictIdx, int configIdx,
                  int* count1, int* count2);

int tone_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6, void* out7);
ToneGpc* tone_gpc_change(int* result, void* pointer, const void* target, const void* replacement, int option);

// One frame call on the object (see above).
int tone_gpc_render(void* pointer, void* buffer, int* size, int state);

// 0, or TONE_ERR_ARGUMENT / TONE_ERR_FILE.
int tone_gpc_write(void* pointer, const char* path, const char* language);
ToneGpc* tone_gpc_load(const char* path, const char* language);

// What the file form needs of an object.
struct ToneGpcContent {
  int32_t rate;
  ToneProsody prosody;
  const char* text;
  int32_t textLength;
  const ToneEntry* entries;
  int32_t entryCount;
};
ToneGpcContent tone_gpc_content(const ToneGpc* gpc);
// A new object holding content (null when memory runs out).
ToneGpc* tone_gpc_make(const ToneGpcContent& content);

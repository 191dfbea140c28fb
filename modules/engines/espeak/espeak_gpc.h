// GPC objects of the espeak engine: a text analysed into its words, each
// with the phonemes espeak-ng gives it (its ASCII phoneme names, the form
// its phoneme input reads back), how long espeak-ng speaks it in the text
// (ms), and the pitch and speed it is rendered with. Rendering
// (GPCToBufferEX_UserConfig) speaks the phonemes through espeak-ng's
// phoneme input ("[[...]]"), a word's punctuation as written after it, so
// that an unchanged object sounds like its text; words whose pitch or speed
// was changed are spoken as a run of their own with that prosody. The
// pauses the module adds to a text it speaks (after sentences and commas,
// first and last) are the module's settings, not part of an object; pause
// tags are not spoken either.
//
// Counts: count1 the words, count2 the text's bytes.
//
// GetGPC (gpc, out1..out7), each optional: int* count1, int* count2,
// const char** text (the object's own), const int* word (in: a word index
// for the last three), const char** phonemes, int* ms (the analysed
// duration), int* pitch. A word index out of range is ESPEAK_ERR_ARGUMENT.
//
// ChangeGPC (result, gpc, target, replacement, context, option): target a
// const int* word index; option ESPEAK_GPC_CHANGE_PHONEMES with
// replacement a const char* of 1..ESPEAK_GPC_MAX_PHONEMES bytes of phoneme
// names (no brackets, no control bytes), ESPEAK_GPC_CHANGE_PITCH or
// ESPEAK_GPC_CHANGE_SPEED with a const int* value in the prosody ranges.
// Returns a new object with the change and *result 0, or null and an
// error in *result. context is not used.
//
// Rendering keeps its place in the object: state 0 starts it, 1 continues
// (1 with no bytes once it has ended), 2 abandons. espeak-ng runs on the
// worker of libnxespeak; the caller's thread only waits for its audio.
//
// Files: the shared GPC envelope (gpc_file.h), engine
// GPC_FILE_ENGINE_ESPEAK, the module's language suffix.
#pragma once

#define ESPEAK_GPC_CHANGE_PHONEMES 0
#define ESPEAK_GPC_CHANGE_PITCH 1
#define ESPEAK_GPC_CHANGE_SPEED 2
#define ESPEAK_GPC_MAX_PHONEMES 256

struct EspeakGpc;

EspeakGpc* espeak_gpc_from(void* pointer);
int espeak_gpc_counts(const char* text, int* count1, int* count2);
EspeakGpc* espeak_gpc_allocate(int count1, int count2, const char* text);
int espeak_gpc_free(void* pointer);
EspeakGpc* espeak_gpc_clone(void* pointer);
int espeak_gpc_copy(void* source, void* target);
int espeak_gpc_fill(void* pointer, const char* text, int pitch, int speed, int volume, int* count1, int* count2);
int espeak_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6, void* out7);
EspeakGpc* espeak_gpc_change(int* result, void* pointer, const void* target, const void* replacement, int option);
int espeak_gpc_render(void* pointer, void* buffer, int* size, int state);
int espeak_gpc_write(void* pointer, const char* path, const char* language);
EspeakGpc* espeak_gpc_load(const char* path, const char* language);

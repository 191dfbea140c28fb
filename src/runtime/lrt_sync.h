// The new-form word-timing structure an engine hands out, and the ring its
// frames report into. The engine decides the capacity and how one of its
// entries becomes a word.
#pragma once

#include <cstdint>

#include "engine/nx_sync.h"
#include "lrt_memory.h"

// The most words an engine may ask for in one structure.
#define LRT_SYNC_MAX_CAPACITY 100000

// An NX_SYNC_INFO_NEW of `capacity` words, each with room for
// NXAPI_MAX_PHONEMES_PER_WORD phoneme items, in one zeroed block from
// `memory`, marked with the engine's `magic` and emptied for a first text.
// Null when memory runs out or the capacity is outside 1 to
// LRT_SYNC_MAX_CAPACITY.
NX_SYNC_INFO_NEW* lrt_sync_allocate(LrtMemory* memory, int32_t capacity, uint32_t magic);

// Frees a structure lrt_sync_allocate made with the same magic; anything
// else, a structure freed before included, is left alone.
void lrt_sync_release(LrtMemory* memory, void* sync, uint32_t magic);

// No words yet, no word in the last frame (nothing for null).
void lrt_sync_clear(NX_SYNC_INFO_NEW* sync);

// Accounts for a frame of `count` words after `before` earlier ones of the
// text: the total, and the ring indexes of the frame's first and last word
// (-1 for both when the frame has none). The ring must have room.
void lrt_sync_place(NX_SYNC_INFO_NEW* sync, int32_t count, int32_t before);

// The ring slot of the frame's word `index`, `before` words having come
// in earlier frames.
NX_SYNC_WORD* lrt_sync_slot(NX_SYNC_INFO_NEW* sync, int32_t before, int32_t index);

// The timing of a word into its slot; segment and reserved fields cleared,
// the phoneme items left to the engine.
void lrt_sync_set_timing(NX_SYNC_WORD* word, const NX_SYNC_WORD_OLD& timing);

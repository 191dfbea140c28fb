// Word timing: the new-form structures the module allocates, and the
// reports a frame writes into either form.
#pragma once

#include <cstdint>

#include "engine/nx_sync.h"
#include "tone_plan.h"

enum ToneSyncForm { TONE_SYNC_FORM_NEW = 0, TONE_SYNC_FORM_OLD = 1 };

// An NX_SYNC_INFO_NEW of TONE_SYNC_MAX_WORDS words, each with room for
// NXAPI_MAX_PHONEMES_PER_WORD phoneme items, in one block; null when memory
// runs out.
NX_SYNC_INFO_NEW* tone_sync_allocate(void);

// Frees a structure from tone_sync_allocate; anything else is left alone.
void tone_sync_release(void* sync);

// Empties a structure for the next text (nothing for null).
void tone_sync_clear(NX_SYNC_INFO_NEW* sync);

// 1 when a new-form structure can take a frame's report.
int tone_sync_is_usable(const NX_SYNC_INFO_NEW* sync);

// The report of a frame that completed plan entries [first, first + count),
// entriesBefore entries of the text having been reported by earlier frames.
void tone_sync_report_new(NX_SYNC_INFO_NEW* sync, const TonePlan* plan, int32_t first,
                          int32_t count, int32_t entriesBefore);
void tone_sync_report_old(NX_SYNC_INFO_OLD* sync, const TonePlan* plan, int32_t first,
                          int32_t count);

// Phoneme items of one entry into items (room for 100); returns the count.
int16_t tone_sync_phonemes(const TonePlan* plan, const ToneEntry* entry, PHONEME_ITEM* items);

// The new-form sync structures the module allocates, and the reports a
// frame writes into either form.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/nx_sync.h"
#include "espeak_entry.h"

// An NX_SYNC_INFO_NEW of ESPEAK_SYNC_MAX_WORDS words, each with room for
// NXAPI_MAX_PHONEMES_PER_WORD phoneme items, in one block; null when memory
// runs out.
NX_SYNC_INFO_NEW* espeak_sync_allocate(void);

// Frees a structure from espeak_sync_allocate; anything else is left alone.
void espeak_sync_release(void* sync);

// Empties a structure for the next text (nothing for null).
void espeak_sync_clear(NX_SYNC_INFO_NEW* sync);

// The report of a frame: its entries, entriesBefore entries of the text
// having been reported by earlier frames.
void espeak_sync_report_new(NX_SYNC_INFO_NEW* sync, const std::vector<SyncEntry>& entries, int32_t entriesBefore);
void espeak_sync_report_old(NX_SYNC_INFO_OLD* sync, const std::vector<SyncEntry>& entries);

// Word timing of a channel: the structures the engine fills with each
// frame, and the channel's own table of the words of the last frame in the
// SDK's layout (SYNC_TABLE), with offsets relative to the caller's text.
#pragma once

#include "loader/nxengine.h"

// Makes sure the channel has what the engine writes into for its form
// (new form from the engine, old form ours); false when out of memory.
bool nxengine_prepare_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, void** sync_old,
                                 void** sync_new);

// Copies the words the last frame reported into the channel's table.
void nxengine_collect_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, void* sync_old,
                                 void* sync_new);

// A channel being freed keeps the engine's structures for the engine's next
// channel on it: the new form holds a thousand words with their phonemes,
// megabytes that would otherwise be allocated and cleared for every text.
// The channel's table of the last frame goes.
void nxengine_keep_frame_sync(NX_CHANNEL& channel);

// A channel taken for `slot`: structures its previous engine kept are
// cleared for reuse when that engine is `slot`'s, else freed by it.
void nxengine_adopt_frame_sync(int slot_index, NX_CHANNEL& channel);

// Frees every timing structure of the channel; `slot` is the engine that
// allocated them and must still be loaded.
void nxengine_free_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel);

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

// Frees every timing structure of the channel.
void nxengine_free_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel);

// Thread-side block assembly: engine frames of the head voice-list item,
// through the voice effect and background mixing, converted to the output
// rate, handed out in blocks of the caller's size.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "request/nxapi_voice_list.h"

// Writes up to `want` bytes at out + offset (`out` holds `capacity` bytes;
// what does not fit goes to the remainder) and returns the count; 0 at the
// end of the item's speech; a negative engine code on failure. With file
// output or block size 0 every byte produced is appended to the remainder
// instead, and counted.
int GetFrame_SynthesizeBlock(NXAPI_DLL* modules, VOICE_INFO* voice, char* out, int offset,
                             int want, int capacity);

// What one engine frame of `r` bytes at `frame` contributes to the output
// once the voice effect (kind 3, in place), the background mix and the
// word timing have had it: 0 for an item whose audio is discarded. `want`
// is the caller's block size, for the mix's log.
int nxapi_process_engine_frame(NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item, char* frame, int r,
                               int want);

// The engine has no more speech for the item: its remaining marks are
// placed and its channel and effect closed.
void nxapi_finish_item_speech(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Closes the item's engine channel and effect; the item is spoken.
void nxapi_release_item_engine(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Room a block buffer of block size `d` needs: four blocks, times the
// output ratio when converting up, plus converter headroom.
int nxapi_block_room(const VOICE_INFO* voice, int d);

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

// What one engine frame of `r` bytes at `*work + at` contributes to the
// output once the voice effect (kind 3), the background mix and the word
// timing have had it: 0 for an item whose audio is discarded, or a negative
// code. An effect that lengthens the frame grows *work (holding *room
// bytes). `want` is the caller's block size, for the mix's log.
int nxapi_process_engine_frame(NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item, char** work,
                               int* room, int at, int r, int want);

// The engine has no more speech for the item: its remaining marks are
// placed and its channel and effect closed.
void nxapi_finish_item_speech(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Opens the voice effect of a kind-3 item whose channel has just opened
// (nothing for other kinds or without the effect module). An effect the
// module refuses is logged and the item is spoken without it.
void nxapi_open_item_effect(VOICE_INFO* voice, const VOICE_LIST_ITEM* item);

// Closes the item's engine channel and effect; the item is spoken.
void nxapi_release_item_engine(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Room a block buffer of block size `d` needs: four blocks, times the
// output ratio when converting up, plus converter headroom; 0 when no
// buffer could hold it (a block size near the int range).
int nxapi_block_room(const VOICE_INFO* voice, int d);

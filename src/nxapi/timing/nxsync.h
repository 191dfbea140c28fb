// Word and mark timing of a request: the engine's words of every frame go
// into the request's ring (pSyncInfo) with cumulative end samples and
// positions mapped back to the caller's text; marks are placed at the end
// sample of the word before them.
#pragma once

#include "handle/voice_info.h"
#include "nxapi/nxapi_sync.h"

// Adds the words of one engine frame (`frame`: the channel's table of the
// words of its last frame, positions relative to the item's text) at the
// running word index; `textOffset` is the item's offset in the request text
// and `textLength` its length, past which the engine read only the pause
// the channel appended. Places the marks that come before each word, and
// refreshes the history.
void NXSync_AddSyncTableEx(VOICE_INFO* voice, const SYNC_TABLE* frame, int runningWordIndex,
                           int textOffset, int textLength);

// Places the marks not yet placed that lie before the item's last word, or
// all remaining ones while `flush` is set, at the end sample of the item's
// last word.
void NXSync_AddRemainedMarkTable(VOICE_INFO* voice, int flush);

// A one-word entry of `bytes` / 2 samples (one phoneme as long) for
// inserted audio, so words and marks after it stay in order. The running
// word index grows by 1.
void nxsync_add_inserted_audio(VOICE_INFO* voice, int bytes, int textOffset);

// Word timing of an item spoken through a voice effect, which may make its
// speech longer or shorter than the engine's. Start resets the item's
// stretch; every frame of the item then reports its engine bytes and the
// effect's output bytes, and its words are added as NXSync_AddSyncTableEx
// adds them, each ending where its last engine sample lands in the effect's
// output (linearly within the frame). The item's words so cover exactly
// the audio it produced, which the player writes word by word.
void nxsync_effect_item_start(VOICE_INFO* voice);
void nxsync_effect_frame(VOICE_INFO* voice, int engineBytes, int outputBytes);
void nxsync_add_effect_words(VOICE_INFO* voice, const SYNC_TABLE* frame, int textOffset, int textLength);

// Bits per sample of an output format: 8 for formats 1 to 3, 4 for 4,
// 16 for all others.
int nxsync_bits_per_sample(int format);

// Maps a position in the text the engine was given back to the caller's
// text through the conversion map (and, later, the lexicon's rewrite
// record). Positions outside the map come back unchanged (false).
bool nxsync_map_position(const VOICE_INFO* voice, int* position);

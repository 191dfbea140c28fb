// One synthesis step of a request.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

// Produces at most one block of output: a count >= 0, -1 when the voice
// list is empty (the normal end), another negative code on failure.
// `thread` may be null (synchronous requests); a failure that must stop the
// request sets its state to NX_THREAD_STOP_REQUESTED.
struct SYNTH_THREAD_INFO;
int Synthesize(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice);

struct VOICE_LIST_ITEM;

// Opens the engine channel of text item `item` (the head of the list) and
// puts it and its frame size in the request's frame state. 0, or a negative
// code; a failure that ends the request empties the list.
int nxapi_open_text_item(SYNTH_THREAD_INFO* thread, VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Prompts and audio files: the item's audio is fetched once, scaled by its
// volume, entered in the word timing, converted to the output rate and
// appended to the remainder. Returns 0.
int nxapi_fetch_inserted_item(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// The sound device: the synthesis thread's side of the playback library.
// A device request opens one player when its thread starts, queues every
// block with the request's word and mark tables, marks the end of the
// stream, and closes the player when the thread ends.
#pragma once

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"

struct SYNTH_THREAD_INFO;

// Opens the request's player with the handle's format, priority and event
// mask; its events reach the handle's dispatcher. Stores the player in
// hPlay. Returns 0, or NXPLAY_AUDIO_OPEN_ERROR when the device cannot be
// opened (the library has reported the device's error as
// AUDIO_EVENT_FAILURE already).
int nxapi_device_open(SYNTH_THREAD_INFO* thread);

// True on a thread that is delivering one of `voice`'s device events to
// its callback: the playback library's thread, which must keep running for
// the request to end.
bool nxapi_in_device_event(const VOICE_INFO* voice);

// Queues one block of `len` bytes with the word and mark tables as they
// stand. From now on the thread outlives synthesis until the library
// reports the end of playback. 0, or a negative code when there is no
// player to take it.
int nxapi_device_queue_block(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice,
                             const char* block, int len);

// Tells the player that no more audio follows; once the last block has
// played it ends the synthesis thread's wait.
void nxapi_device_end_of_stream(NXAPI_DLL* modules, VOICE_INFO* voice);

// Closes the player with the request's result; nothing when none is open.
void nxapi_device_close(SYNTH_THREAD_INFO* thread, int result);

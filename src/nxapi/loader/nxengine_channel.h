// Channel helpers shared by the slot code of the engine loader.
#pragma once

#include "loader/nxengine.h"

// Empties a channel record (free, no slot, no text, no tables).
void nxengine_clear_channel(NX_CHANNEL& channel);

// Abandons the text of every open channel of a slot and frees them, as
// unloading a voice does.
void nxengine_abandon_channels_of(int slot);

// Under the engine lock: a free channel this slot used before, else the
// first free channel never assigned; -1 when there is none.
int nxengine_take_channel_locked(int slot);

// An information query of a qw voice, through the wrapper: on the slot's
// voice handle, or on a handle made for the query when it has none.
int nxengine_qw_tts_info(NX_ENGINE_SLOT& slot, int id, char* data, int* out, int size);

// Channels: opening a text on a loaded slot, pulling its frames, closing it.
int NXEngine_OpenTTS(int slot, const char* text, int pitch, int speed, int volume, int pause, int dictIdx, int flags,
                     int configIdx, int startPause, int endPause);
int NXEngine_GetFrame(VOICE_INFO* voice, int channel, void* buffer, int mode);
int NXEngine_CloseTTS(int channel);
int NXEngine_GetFrameSize(int channel);
int GetThreadIdx(int slot);

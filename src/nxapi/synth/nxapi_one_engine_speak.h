// One segment of a text-to-file request, synthesized on the caller's thread
// and written to the handle's output file piece by piece, as the engine
// produces it, so that memory does not grow with the text.
#pragma once

#include "handle/voice_info.h"
#include "request/nxapi_voice_list.h"

// One segment of the request into the open `file` (null: the audio is
// produced but written nowhere). Inserted audio is fetched and written;
// text is spoken frame by frame, each frame converted to the output rate
// when one was asked for, the converter drained at the end of the segment.
// Text is spoken at `volume`, or at the handle's volume when it is -1.
// Returns 0 at a normal end, or a negative code.
int OneEngine_SyncSpeak(VOICE_INFO* voice, VOICE_LIST_ITEM* item, short volume, void* file);

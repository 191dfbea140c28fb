// Text to file: a whole request synthesized on the caller's thread and
// written to the handle's output file piece by piece, as the engine
// produces it, so that memory does not grow with the text.
#pragma once

#include "nxapi_voice_list.h"
#include "voice_info.h"

// One segment of the request into the open `file` (null: the audio is
// produced but written nowhere). Inserted audio is fetched and written;
// text is spoken frame by frame, each frame converted to the output rate
// when one was asked for, the converter drained at the end of the segment.
// Returns 0 at a normal end, or a negative code.
int OneEngine_SyncSpeak(VOICE_INFO* voice, VOICE_LIST_ITEM* item, void* file);

// Writes `len` bytes of the handle's audio to `file`, converted to the
// output rate when one applies; `piece` is from nx_malloc and may be
// replaced. 0, or the writer's negative code.
int nxapi_file_write_piece(VOICE_INFO* voice, void* file, char** piece, int len);

// Drains the handle's converter into `file` and closes it; nothing when
// none is open. 0, or the writer's negative code.
int nxapi_file_drain_converter(VOICE_INFO* voice, void* file);

// Audio written to an open output file as it is produced, converted to the
// output rate on its way when one applies.
#pragma once

#include "handle/voice_info.h"

// The rate the file writer is told for the handle's audio: the output rate
// when it is converted, else the engine's type string, else its rate in Hz.
// Bounded by `size` bytes.
void nxapi_output_rate_text(const VOICE_INFO* voice, char* out, int size);

// Opens the handle's output file through the file writer, at the output
// rate when the audio is converted, else at the engine's type or rate;
// null when it cannot be created.
void* nxapi_open_output_file(VOICE_INFO* voice);

// Writes `len` bytes of the handle's audio to `file`, converted to the
// output rate when one applies; `piece` is from nx_malloc and may be
// replaced. 0, or the writer's negative code.
int nxapi_file_write_piece(VOICE_INFO* voice, void* file, char** piece, int len);

// Drains the handle's converter into `file` and closes it; nothing when
// none is open. 0, or the writer's negative code.
int nxapi_file_drain_converter(VOICE_INFO* voice, void* file);

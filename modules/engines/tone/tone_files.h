// Whole texts to files: audio as a WAV file (16-bit mono PCM at the voice's
// rate) and lip-sync logs. A log has one line per entry of the text:
//   <first sample> <end sample> <word start> <word end> <codes>
// (end exclusive), codes being the entry's phoneme codes in decimal joined
// by ",", or its SAMPA codes: decimal for sampaFormat 0, the characters for
// sampaFormat 1 ("?" for a byte outside printable ASCII).
#pragma once

#include "tone_generator.h"

#define TONE_LIPSYNC_PHONEMES (-1)
#define TONE_SAMPA_DECIMAL 0
#define TONE_SAMPA_CHARACTERS 1

// 1 on success; TONE_ERR_ARGUMENT, TONE_ERR_NOT_LOADED, TONE_ERR_FILE, or an
// error of the frame protocol.
int tone_files_write_wave(const ToneVoiceView* voice, const char* text, const ToneProsody* requested,
                          const char* path);

// codes: TONE_LIPSYNC_PHONEMES or a TONE_SAMPA_* format.
int tone_files_write_lipsync(const ToneVoiceView* voice, const char* text, const ToneProsody* requested,
                             const char* path, int codes);

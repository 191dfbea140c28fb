// One speech piece through espeak-ng: its audio and its word-timing
// entries, positions relative to the piece's first sample.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "espeak_entry.h"
#include "espeak_host.h"
#include "espeak_text.h"

struct PieceVoice {
  std::string name;  // the espeak-ng voice
  NXESPEAK_PROSODY prosody;
};

struct PieceAudio {
  std::vector<int16_t> samples;
  std::vector<SyncEntry> entries;  // end_sample relative to the piece
  bool stopped = false;            // stop was raised: the audio is cut short
};

// Synthesizes the piece of text; stop, when it becomes true, ends espeak-ng's
// run within one block. 0, or an ESPEAK_ERR_* code.
int SynthesizePiece(std::string_view text, const TextPiece& piece, const PieceVoice& voice,
                    const std::atomic<bool>& stop, PieceAudio* out);

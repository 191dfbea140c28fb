// The 4-bit adaptive code: 12-bit predicted samples, a 49-step size table,
// two codes per byte with the high nibble first. Encoder and decoder each
// keep a state; the encoder tracks what the decoder will rebuild.
#pragma once

#include <cstdint>

namespace nxeffect {

struct AdpcmState {
  int16_t predicted = 0;
  int16_t stepIndex = 0;
};

// Applies one 4-bit code and returns the sample it stands for.
int16_t AdpcmDecode(AdpcmState& state, uint8_t code);

// Returns the 4-bit code for `sample` and advances the state by it.
uint8_t AdpcmEncode(AdpcmState& state, int16_t sample);

}  // namespace nxeffect

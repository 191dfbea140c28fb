// The effect context of a handle: the stage states, the working buffers of
// the buffer call and the coder state of the handle's encoding. All 1024
// contexts live in static storage, each constructed when its handle opens
// and destroyed when it closes; an unopened context costs address space
// only, never resident memory.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/effect_dsp.h"
#include "effect_codec.h"

namespace nxeffect {

struct EffectContext {
  EffectState dsp;
  std::vector<int16_t> input;          // decoded input of the current call
  std::vector<int16_t> output;         // processed samples of the last call
  std::vector<uint8_t> encodedOutput;  // their bytes, for encodings other than 16-bit PCM
  uint8_t emptyOutput = 0;             // where an output of no bytes points
  EncodingState coder;
};

// Constructs context `index` for a handle of `rate` Hz and `encoding`.
// false when memory is short; nothing is left constructed then.
bool OpenContext(int index, float rate, int32_t encoding);

// Destroys context `index`, freeing its delay lines and buffers.
void CloseContext(int index);

// The constructed context `index`.
EffectContext& ContextAt(int index);

}  // namespace nxeffect

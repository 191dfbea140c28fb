// The effect algorithms as the effect library calls them: one state per
// handle, opened and closed with the handle, and one pipeline run per buffer
// call between decoding the input and encoding the output.
#ifndef NXEFFECT_DSP_EFFECT_DSP_H
#define NXEFFECT_DSP_EFFECT_DSP_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effect_state.h"
#include "nxeffect/veapi.h"

namespace nxeffect {

// Sets every stage's starting state for `rate` Hz and allocates the delay
// lines. false when memory is short; nothing is left allocated then.
bool OpenEffectState(EffectState& state, float rate) noexcept;

// Frees the delay lines; the state is as after construction.
void CloseEffectState(EffectState& state) noexcept;

// true between a successful OpenEffectState and CloseEffectState.
bool IsEffectStateOpen(const EffectState& state) noexcept;

// One buffer call's processing of n decoded samples: the pitch sweep, the
// pitch clamp (written back into the handle), the pitch and duration change
// or the double voice, the custom fields switching their stages' types
// (written back into the handle), then the eight stages in order. `out`
// receives the processed samples. false when memory is short, when the
// output would be too long for a buffer call's int32 byte count (a huge
// duration factor), or when the state is not open; the handle's fields may
// have been updated by then.
bool RunEffectPipeline(VEAPI_HANDLE& handle, EffectState& state, const std::int16_t* in, std::size_t n,
                       std::vector<std::int16_t>& out) noexcept;

}  // namespace nxeffect

#endif  // NXEFFECT_DSP_EFFECT_DSP_H

// Opening and closing a handle's stage state.
#include <algorithm>
#include <new>

#include "effect_dsp.h"
#include "sample_math.h"

namespace nxeffect {
namespace {

template <typename T>
std::unique_ptr<T[]> ZeroedLine(std::size_t length) noexcept {
  // The () value-initializes every slot to zero. nothrow turns a failed allocation into an empty
  // pointer, which OpenEffectState checks.
  return std::unique_ptr<T[]>(new (std::nothrow) T[length]());
}

// The swept delay's read distance sweeps between these bounds; they keep
// the taps 1 ms to 4 ms behind the write index.
void SetSweptDelayBounds(SweptDelayState& swept, float rate) noexcept {
  // E.g. at 16000 Hz, oneMs is 16 and threeMs is 48, so the bounds are 4078 and 4030 and the
  // accumulator starts at 4054 in 16.16 form.
  const std::int32_t oneMs = TruncToInt(rate / 1000.0f, 0, 4094);
  const std::int32_t threeMs = TruncToInt(3.0f * rate / 1000.0f, 0, 4094);
  swept.upperBound = 4094 - oneMs;
  swept.lowerBound = 4094 - oneMs - threeMs;
  swept.accumulator = ((swept.upperBound + swept.lowerBound) / 2) * 65536;
}

}  // namespace

bool OpenEffectState(EffectState& state, float rate) noexcept {
  // Closing first frees lines from an earlier open, so reopening a state does not leak them.
  CloseEffectState(state);
  state.rate = rate;
  state.reverb.table = ZeroedLine<float>(kReverbRows * kReverbTaps);
  state.echo.line = ZeroedLine<std::int16_t>(kEchoLineLength);
  state.feedbackEcho.line = ZeroedLine<std::int16_t>(kEchoLineLength);
  state.modulatedDelay.line = ZeroedLine<std::int32_t>(kModulatedDelayLineLength);
  state.vibrato.line = ZeroedLine<std::int16_t>(kVibratoLineLength);
  state.sweptDelay.line = ZeroedLine<std::int16_t>(kSweptDelayLineLength);
  // Any failed allocation leaves an empty pointer; closing then releases the lines that did
  // succeed.
  if (!IsEffectStateOpen(state)) {
    CloseEffectState(state);
    return false;
  }
  SetSweptDelayBounds(state.sweptDelay, rate);
  return true;
}

// Assigning a fresh state releases every line and restores every scalar to its default.
void CloseEffectState(EffectState& state) noexcept { state = EffectState{}; }

bool IsEffectStateOpen(const EffectState& state) noexcept {
  return state.reverb.table && state.echo.line && state.feedbackEcho.line && state.modulatedDelay.line &&
         state.vibrato.line && state.sweptDelay.line;
}

}  // namespace nxeffect

// Swept delay: a 4096-sample line whose read taps trail the write index by
// a distance that sweeps between two bounds at 0.2 samples per sample, in
// 16.16 fixed point, with the delayed signal fed back.
#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

constexpr std::int32_t kSweptDelayType = 1;
constexpr std::uint32_t kIndexMask = kSweptDelayLineLength - 1;
constexpr std::int64_t kOne = 65536;  // 1.0 in 16.16

}  // namespace

void ApplySweptDelay(SweptDelayState& state, std::int32_t type, std::int16_t* samples, std::size_t n) noexcept {
  if (type != kSweptDelayType) return;
  std::int16_t* line = state.line.get();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t fraction = state.accumulator % kOne;
    const std::int64_t delayed =
        (line[state.readIndex2] * (kOne - fraction) + line[state.readIndex1] * fraction) / kOne;
    const std::int32_t x = samples[i];
    // Stored as a 16-bit value: the feedback wraps, as the line is 16 bits wide.
    line[state.writeIndex] = static_cast<std::int16_t>(x - state.feedbackPercent * delayed / 100);
    samples[i] = ClampTruncate(static_cast<float>(x) * state.dryPermille / 1000.0f +
                               static_cast<float>(delayed) * state.wetPermille / 1000.0f);
    state.writeIndex = (state.writeIndex + 1) & kIndexMask;
    state.accumulator += state.step;
    const std::int32_t distance = state.accumulator / static_cast<std::int32_t>(kOne);
    state.readIndex1 = (state.writeIndex + static_cast<std::uint32_t>(distance)) & kIndexMask;
    state.readIndex2 = (state.readIndex1 - 1) & kIndexMask;
    if (distance > state.upperBound || distance < state.lowerBound) state.step = static_cast<std::int16_t>(-state.step);
  }
}

}  // namespace nxeffect

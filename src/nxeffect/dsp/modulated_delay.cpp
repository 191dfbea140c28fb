// Modulated delay: a 32-bit line read at a point that a triangle oscillator
// sweeps behind the write position, interpolated linearly, mixed with the
// dry input and fed back into the line.
#include <algorithm>
#include <cmath>

#include <iterator>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

struct ModulatedDelaySetting {
  std::int32_t baseMs;
  std::int32_t depthMs;
  float oscillatorHz;
  std::int32_t dryPercent;
  std::int32_t wetPercent;
  std::int32_t feedbackPercent;
  std::int32_t wetSign;
  std::int32_t feedbackSign;
};

constexpr ModulatedDelaySetting kModulatedDelayTypes[] = {
    {50, 30, 10.0f, 0, 75, 75, -1, +1}, {10, 60, 0.8f, 75, 80, 0, -1, +1}, {1, 5, 2.0f, 80, 80, 60, -1, -1},
    {15, 0, 1.0f, 75, 75, 60, +1, +1},  {8, 0, 1.0f, 75, 75, 90, +1, +1},  {50, 80, 0.2f, 0, 80, 80, -1, -1},
    {1, 0, 1.0f, 75, 75, 10, -1, +1},   {25, 10, 5.0f, 0, 75, 60, -1, +1}, {25, 10, 5.0f, 0, 75, 0, -1, +1},
};
constexpr std::int32_t kHalvingType = 5;
constexpr std::int32_t kLastIndex = static_cast<std::int32_t>(kModulatedDelayLineLength) - 1;
// Beyond 10 MHz the delays would not fit the line anyway.
constexpr std::int32_t kMaxRate = 10'000'000;

// The call's delays in samples and the oscillator's period.
struct Sweep {
  double base = 0.0;
  std::int32_t depth = 0;
  std::int32_t period = 1;
};

// base + depth must stay inside the line, or the read point would fall
// before its start; both are held to it. A period of 0 (a rate below the
// oscillator's frequency) is taken as 1.
Sweep SweepFor(const ModulatedDelaySetting& setting, float rate) noexcept {
  const std::int64_t wholeRate = TruncToInt(rate, 0, kMaxRate);
  Sweep sweep;
  sweep.base = std::min(static_cast<double>(setting.baseMs) * static_cast<double>(wholeRate) / 1000.0,
                        static_cast<double>(kLastIndex));
  const std::int64_t depth = setting.depthMs * wholeRate / 1000;
  sweep.depth =
      static_cast<std::int32_t>(std::min(depth, static_cast<std::int64_t>(kLastIndex - std::ceil(sweep.base))));
  sweep.period = std::max(TruncToInt(static_cast<float>(wholeRate) / setting.oscillatorHz, 0, kMaxRate), 1);
  return sweep;
}

// The triangle's offset at phase φ: up from 0 to the depth over the first
// half of the period, back down over the second.
float TriangleOffset(std::int64_t phase, const Sweep& sweep) noexcept {
  const float period = static_cast<float>(sweep.period);
  const float depth = static_cast<float>(sweep.depth);
  if (phase < sweep.period / 2) return static_cast<float>(phase) / period * 2.0f * depth;
  return static_cast<float>(sweep.period - phase) * 2.0f * depth / period;
}

// The line interpolated at point p, which lies in [0, 44099).
std::int32_t ReadAt(const std::int32_t* line, double p) noexcept {
  const std::int32_t q = std::min(static_cast<std::int32_t>(p), kLastIndex);
  const std::int32_t next = q == kLastIndex ? 0 : q + 1;
  return static_cast<std::int32_t>(line[next] * (p - q)) + static_cast<std::int32_t>(line[q] * (1.0 - p + q));
}

}  // namespace

void ApplyModulatedDelay(ModulatedDelayState& state, std::int32_t type, float rate, std::int16_t* samples,
                         std::size_t n) noexcept {
  if (type < 1 || type > static_cast<std::int32_t>(std::size(kModulatedDelayTypes))) return;
  const ModulatedDelaySetting& setting = kModulatedDelayTypes[type - 1];
  const Sweep sweep = SweepFor(setting, rate);
  // A rate change between calls may leave the phase past a shorter period.
  state.phase %= sweep.period;
  std::int32_t* line = state.line.get();
  for (std::size_t i = 0; i < n; ++i) {
    double p = static_cast<double>(state.writePos) - sweep.base - TriangleOffset(state.phase, sweep);
    if (p < 0.0) p = std::max(p + static_cast<double>(kModulatedDelayLineLength), 0.0);
    const std::int32_t v = ReadAt(line, p);
    const std::int32_t x = samples[i];
    const float dry = std::trunc(static_cast<float>(x) * setting.dryPercent / 100.0f);
    const float wet = std::trunc(static_cast<float>(setting.wetSign * v) * setting.wetPercent / 100.0f);
    samples[i] = ClampTruncate(dry + wet);
    line[state.writePos] =
        x + static_cast<std::int32_t>(static_cast<float>(setting.feedbackSign * v) * setting.feedbackPercent / 100.0f);
    if (++state.writePos == kModulatedDelayLineLength) state.writePos = 0;
    if (++state.phase == sweep.period) state.phase = 0;
  }
  if (type == kHalvingType) {
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<std::int16_t>(samples[i] >> 1);
  }
}

}  // namespace nxeffect

// Vibrato: a delay whose length follows a sine, read through a first-order
// all-pass interpolator so the fractional delay stays smooth.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

struct VibratoSetting {
  std::int32_t rateHz;
  std::int32_t depthMs;
};

constexpr VibratoSetting kVibratoTypes[] = {{9, 2}, {3, 10}};
constexpr std::int32_t kCustomVibratoType = 3;
constexpr std::int32_t kMaxCustomDepthMs = 999;
constexpr double kPi = 3.1415927;
// The read taps reach 2D + 2 samples back; they must stay inside the line.
constexpr std::int32_t kMaxDepthSamples = (static_cast<std::int32_t>(kVibratoLineLength) - 3) / 2;

bool SettingFor(const VibratoState& state, std::int32_t type, VibratoSetting& setting) noexcept {
  if (type >= 1 && type <= static_cast<std::int32_t>(std::size(kVibratoTypes))) {
    setting = kVibratoTypes[type - 1];
    return true;
  }
  if (type == kCustomVibratoType) {
    setting = {state.customRateHz, std::min(state.customDepthMs, kMaxCustomDepthMs)};
    return true;
  }
  return false;
}

}  // namespace

void ApplyVibrato(VibratoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept {
  VibratoSetting setting;
  if (!SettingFor(state, type, setting)) return;
  // Without a usable rate there is no sweep, only the fixed delay.
  const double omega = rate > 0.0f && std::isfinite(rate) ? 2.0 * kPi * setting.rateHz / rate : 0.0;
  // A negative depth would read ahead of the write index, a deep one past
  // the line's far end: both are held to the line.
  const double depth = TruncToInt(static_cast<float>(setting.depthMs) * rate / 1000.0f, 0, kMaxDepthSamples);
  std::int16_t* line = state.line.get();
  for (std::size_t i = 0; i < n; ++i) {
    const double l = std::sin(static_cast<double>(state.phase) * omega) * depth + depth + 1.0;
    const double k = std::floor(l);
    const double eta = 1.0 - (l - k);
    if (state.writeIndex == kVibratoLineLength) state.writeIndex = kVibratoLineLength - 1;
    const std::size_t w = state.writeIndex;
    line[w] = samples[i];
    // The line runs downwards, so the sample k places above w is k samples old.
    const std::size_t older = (w + static_cast<std::size_t>(k)) % kVibratoLineLength;
    const double a = line[(older + 1) % kVibratoLineLength];
    const double b = line[older];
    const std::int16_t y = ClampTruncate(a + eta * b - eta * state.previousOutput);
    samples[i] = y;
    state.previousOutput = y;
    state.writeIndex = w == 0 ? kVibratoLineLength : w - 1;
    ++state.phase;
  }
}

}  // namespace nxeffect

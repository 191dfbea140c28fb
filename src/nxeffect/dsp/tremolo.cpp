// Tremolo: the gain follows a raised cosine between a floor and 1.
#include <cmath>
#include <iterator>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

struct TremoloSetting {
  float floor;
  float rateHz;
};

constexpr TremoloSetting kTremoloTypes[] = {{0.2f, 5.0f}};
constexpr std::int32_t kCustomTremoloType = 2;
constexpr float kTwoPi = 6.2831855f;

bool SettingFor(const TremoloState& state, std::int32_t type, TremoloSetting& setting) noexcept {
  if (type >= 1 && type <= static_cast<std::int32_t>(std::size(kTremoloTypes))) {
    setting = kTremoloTypes[type - 1];
    return true;
  }
  if (type == kCustomTremoloType) {
    setting = {state.customFloor, state.customRateHz};
    return true;
  }
  return false;
}

}  // namespace

void ApplyTremolo(TremoloState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept {
  TremoloSetting setting;
  if (!SettingFor(state, type, setting)) return;
  float step = setting.rateHz / rate * kTwoPi;
  // A zero rate (or a custom one that is not a number) holds the gain at
  // its floor rather than turning it into NaN.
  if (!std::isfinite(step)) step = 0.0f;
  const float swing = (1.0f - setting.floor) * 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    const float gain = (1.0f - std::cos(step * static_cast<float>(state.phase))) * swing + setting.floor;
    const float x = samples[i];
    samples[i] = ClampTruncate(gain * x * state.mix + x * (1.0f - state.mix));
    ++state.phase;
  }
}

}  // namespace nxeffect

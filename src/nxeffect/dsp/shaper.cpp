// Wave shaping: hard clipping and a noise gate (types 1 to 5, in double
// precision), and the first-order pre- and de-emphasis filters (6 and 7).
#include <iterator>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

enum class ShapeMode { kClip, kGate };

// The output is wetPercent of the shaped sample plus dryPercent of the input, each over 100;
// OfFullScale turns threshold and level into sample values.
struct ShaperSetting {
  ShapeMode mode;
  double dryPercent;
  double wetPercent;
  std::int32_t thresholdPercent;  // of full scale
  std::int32_t levelPercent;      // of full scale
};

constexpr ShaperSetting kShaperTypes[] = {
    {ShapeMode::kClip, 50, 1780, 1, 1}, {ShapeMode::kClip, 150, 1780, 1, 1}, {ShapeMode::kClip, 46, 560, 2, 0},
    {ShapeMode::kClip, 0, 32, 3, 100},  {ShapeMode::kGate, 0, 100, 15, 0},
};
constexpr std::int32_t kPreEmphasisType = 6;
constexpr std::int32_t kDeEmphasisType = 7;
constexpr float kPreEmphasisCoefficient = 0.985f;
constexpr float kPreEmphasisGain = 4.0f;
constexpr float kDeEmphasisCoefficient = 0.953f;

// Truncates toward zero: 15 percent gives 15 * 32767 / 100 = 4915.05, so 4915.
std::int32_t OfFullScale(std::int32_t percent) noexcept {
  return static_cast<std::int32_t>(static_cast<double>(percent) * kSampleMax / 100.0);
}

void Shape(const ShaperSetting& setting, std::int16_t* samples, std::size_t n) noexcept {
  const double threshold = OfFullScale(setting.thresholdPercent);
  const double level = OfFullScale(setting.levelPercent);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = samples[i];
    const double dry = setting.dryPercent * x / 100.0;
    double shaped = x;
    if (setting.mode == ShapeMode::kClip) {
      // Type 1 traced: threshold and level are both 327, so x = 1000 clips to 327, and 1780 * 327
      // / 100 + 50 * 1000 / 100 = 6320.6 truncates to 6320.
      if (x >= threshold) shaped = level;
      if (shaped <= -threshold) shaped = -level;
    } else if (-threshold <= shaped && shaped <= threshold) {
      // A sample inside the threshold is replaced by the level, with the sign of dry; type 5 has
      // level 0 and dry 0, so x = 1000 (under 4915) becomes silence while x = 6000 passes
      // unchanged.
      shaped = dry < 0.0 ? -level : level;
    }
    samples[i] = ClampTruncate(setting.wetPercent * shaped / 100.0 + dry);
  }
}

// 4 * (x[i + 1] - 0.985 * x[i]); the block's last sample stands in for its
// own successor.
void PreEmphasis(std::int16_t* samples, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    // Works in place going forward because samples[i + 1] is read before the next pass overwrites
    // it.
    const float next = i + 1 < n ? samples[i + 1] : samples[i];
    samples[i] = ClampTruncate(kPreEmphasisGain * (next - kPreEmphasisCoefficient * static_cast<float>(samples[i])));
  }
}

void DeEmphasis(ShaperState& state, std::int16_t* samples, std::size_t n) noexcept {
  // The previous block's last output seeds the recursion, so the filter carries on across blocks.
  std::int16_t previous = state.carried;
  for (std::size_t i = 0; i < n; ++i) {
    previous = ClampTruncate(kDeEmphasisCoefficient * static_cast<float>(previous) + static_cast<float>(samples[i]));
    samples[i] = previous;
  }
  state.carried = previous;
}

}  // namespace

void ApplyShaper(ShaperState& state, std::int32_t type, std::int16_t* samples, std::size_t n) noexcept {
  if (type >= 1 && type <= static_cast<std::int32_t>(std::size(kShaperTypes))) {
    Shape(kShaperTypes[type - 1], samples, n);
  } else if (type == kPreEmphasisType) {
    PreEmphasis(samples, n);
  } else if (type == kDeEmphasisType) {
    DeEmphasis(state, samples, n);
  }
}

}  // namespace nxeffect

// Pitch shift, pitch sweep and double voice, built on the stretch and the
// resampler.
#include <cstdint>

#include "pitch_duration.h"
#include "sample_math.h"

namespace nxeffect {
namespace {

constexpr float kSweepLow = 0.5f;
constexpr float kSweepHigh = 2.0f;
constexpr float kSweepStep = 0.02f;
constexpr float kLowVoicePitch = 0.5f;
constexpr float kHighVoicePitch = 2.0f;
constexpr float kLowVoiceGain = 1.4f;
constexpr float kHighVoiceGain = 0.7f;

}  // namespace

std::vector<std::int16_t> PitchShift(std::span<const std::int16_t> x, float pitch, float rate) {
  if (x.empty()) return {};
  const std::vector<std::int16_t> stretched = Stretch(x, pitch, rate);
  return Resample(stretched, static_cast<float>(stretched.size()) / static_cast<float>(x.size()));
}

void AdvancePitchSweep(PitchSweepState& sweep, VEAPI_HANDLE& handle) noexcept {
  sweep.step = kSweepStep;
  sweep.pitch += sweep.direction * sweep.step;
  if (sweep.pitch < kSweepLow) {
    sweep.pitch = kSweepLow;
    sweep.direction = 1.0f;
  }
  if (sweep.pitch > kSweepHigh) {
    sweep.pitch = kSweepHigh;
    sweep.direction = -1.0f;
  }
  handle.pitchFactor = sweep.pitch;
  handle.durationFactor = 1.0f / sweep.pitch;
}

std::vector<std::int16_t> DoubleVoice(std::span<const std::int16_t> x, VEAPI_HANDLE& handle, float rate) {
  handle.pitchFactor = kLowVoicePitch;
  const std::vector<std::int16_t> low = PitchShift(x, handle.pitchFactor, rate);
  handle.pitchFactor = kHighVoicePitch;
  std::vector<std::int16_t> mixed = PitchShift(x, handle.pitchFactor, rate);
  // Both voices come back about as long as x; should the low one fall
  // short, its missing samples are silence rather than a read past its end.
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    const float lowSample = i < low.size() ? static_cast<float>(low[i]) : 0.0f;
    // Clamped: a loud input would otherwise overflow 16 bits (the gains add
    // up to 1.05).
    mixed[i] = ClampTruncate((lowSample * kLowVoiceGain + static_cast<float>(mixed[i]) * kHighVoiceGain) * 0.5f);
  }
  return mixed;
}

}  // namespace nxeffect

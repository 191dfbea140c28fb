// One buffer call's processing between decoding and encoding: pitch and
// duration first, then the custom fields, then the eight stages in order.
#include <exception>
#include <span>

#include "effect_dsp.h"
#include "pitch_duration.h"
#include "stages.h"

namespace nxeffect {
namespace {

constexpr float kMinPitch = 0.5f;
constexpr float kMaxPitch = 2.0f;
constexpr std::int32_t kCustomEchoType = 6;
constexpr std::int32_t kCustomVibratoType = 3;
constexpr std::int32_t kCustomTremoloType = 2;

// Written back into the handle, so a caller reads the factor in effect. A
// NaN is left as it is: the stretch treats it as no change.
void ClampPitch(VEAPI_HANDLE& handle) noexcept {
  if (handle.pitchFactor < kMinPitch) handle.pitchFactor = kMinPitch;
  if (handle.pitchFactor > kMaxPitch) handle.pitchFactor = kMaxPitch;
}

std::vector<std::int16_t> PitchAndDuration(VEAPI_HANDLE& handle, float rate, std::span<const std::int16_t> in) {
  if (handle.doubleVoice != 0) return DoubleVoice(in, handle, rate);
  const std::vector<std::int16_t> shifted = PitchShift(in, handle.pitchFactor, rate);
  return Stretch(shifted, handle.durationFactor, rate);
}

// A custom value that is set switches its stage to the custom type, in the
// handle too, and hands the stage the values.
void ApplyCustomFields(VEAPI_HANDLE& handle, EffectState& state) noexcept {
  if (handle.customEchoDelay != 0 || handle.customEchoGain != 0) {
    handle.echoType = kCustomEchoType;
    state.echo.customDelayMs = handle.customEchoDelay;
    state.echo.customGain = handle.customEchoGain;
  }
  if (handle.customFeedbackEchoDelay != 0 || handle.customFeedbackEchoGain != 0) {
    handle.feedbackEchoType = kCustomEchoType;
    state.feedbackEcho.customDelayMs = handle.customFeedbackEchoDelay;
    state.feedbackEcho.customGain = handle.customFeedbackEchoGain;
  }
  if (handle.customVibratoRate != 0 || handle.customVibratoDepth != 0) {
    handle.vibratoType = kCustomVibratoType;
    state.vibrato.customRateHz = handle.customVibratoRate;
    state.vibrato.customDepthMs = handle.customVibratoDepth;
  }
  if (handle.customTremoloFloor != 0.0f || handle.customTremoloRate != 0.0f) {
    handle.tremoloType = kCustomTremoloType;
    state.tremolo.customFloor = handle.customTremoloFloor;
    state.tremolo.customRateHz = handle.customTremoloRate;
  }
}

void RunStages(const VEAPI_HANDLE& handle, EffectState& state, std::int16_t* samples, std::size_t n) noexcept {
  ApplyReverb(state.reverb, handle.reverbFactor, samples, n);
  ApplyEcho(state.echo, handle.echoType, state.rate, samples, n);
  ApplyFeedbackEcho(state.feedbackEcho, handle.feedbackEchoType, state.rate, samples, n);
  ApplyModulatedDelay(state.modulatedDelay, handle.modulatedDelayType, state.rate, samples, n);
  ApplyShaper(state.shaper, handle.shaperType, samples, n);
  ApplyVibrato(state.vibrato, handle.vibratoType, state.rate, samples, n);
  ApplyTremolo(state.tremolo, handle.tremoloType, state.rate, samples, n);
  ApplySweptDelay(state.sweptDelay, handle.sweptDelayType, samples, n);
}

}  // namespace

bool RunEffectPipeline(VEAPI_HANDLE& handle, EffectState& state, const std::int16_t* in, std::size_t n,
                       std::vector<std::int16_t>& out) noexcept {
  if (!IsEffectStateOpen(state) || (in == nullptr && n != 0)) return false;
  try {
    state.rate = handle.samplingRate;
    if (handle.pitchSweep != 0) AdvancePitchSweep(state.pitchSweep, handle);
    ClampPitch(handle);
    out = PitchAndDuration(handle, state.rate, std::span<const std::int16_t>(in, n));
    ApplyCustomFields(handle, state);
    RunStages(handle, state, out.data(), out.size());
    return true;
  } catch (const std::exception&) {
    // Memory short, or an output too long for a buffer call.
    return false;
  }
}

}  // namespace nxeffect

// Echo and feedback echo: one circular line each, read a fixed delay
// behind the write position. The echo delays the dry input; the feedback
// echo delays its own output, so its repeats fade by the gain each time.
#include <cmath>

#include <iterator>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

struct EchoSetting {
  std::int32_t delayMs;
  std::int32_t gainPercent;
};

constexpr EchoSetting kEchoTypes[] = {{500, 45}, {180, 65}, {100, 40}, {60, 40}, {122, 69}};
constexpr std::int32_t kCustomEchoType = 6;

// false for a type that switches the stage off.
bool SettingFor(const EchoState& state, std::int32_t type, EchoSetting& setting) noexcept {
  if (type >= 1 && type <= static_cast<std::int32_t>(std::size(kEchoTypes))) {
    setting = kEchoTypes[type - 1];
    return true;
  }
  if (type == kCustomEchoType) {
    setting = {state.customDelayMs, state.customGain};
    return true;
  }
  return false;
}

// Places the read position for this call. The delay is held to the line:
// 0 (a negative custom delay) reads the sample just written, 44100 the
// oldest one, where a longer delay would have read outside the line.
void PrepareCall(EchoState& state, const EchoSetting& setting, float rate) noexcept {
  const float delay = static_cast<float>(setting.delayMs) * rate / 1000.0f;
  const auto delaySamples =
      static_cast<std::size_t>(TruncToInt(delay, 0, static_cast<std::int32_t>(kEchoLineLength) - 1));
  state.readPos = (state.writePos + kEchoLineLength - delaySamples) % kEchoLineLength;
  state.gain = setting.gainPercent;
}

// x - trunc(delayed * gain / -100), clamped; in float so that no custom gain
// can overflow the product.
std::int16_t Mix(std::int16_t x, std::int16_t delayed, std::int32_t gain) noexcept {
  const float repeat = std::trunc(static_cast<float>(delayed) * static_cast<float>(gain) / -100.0f);
  return ClampTruncate(static_cast<float>(x) - repeat);
}

inline void Advance(std::size_t& position) noexcept {
  if (++position == kEchoLineLength) position = 0;
}

}  // namespace

void ApplyEcho(EchoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept {
  EchoSetting setting;
  if (!SettingFor(state, type, setting)) return;
  PrepareCall(state, setting, rate);
  std::int16_t* line = state.line.get();
  for (std::size_t i = 0; i < n; ++i) {
    line[state.writePos] = samples[i];
    samples[i] = Mix(samples[i], line[state.readPos], state.gain);
    Advance(state.readPos);
    Advance(state.writePos);
  }
}

void ApplyFeedbackEcho(EchoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept {
  EchoSetting setting;
  if (!SettingFor(state, type, setting)) return;
  PrepareCall(state, setting, rate);
  std::int16_t* line = state.line.get();
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = Mix(samples[i], line[state.readPos], state.gain);
    line[state.writePos] = samples[i];
    Advance(state.readPos);
    Advance(state.writePos);
  }
}

}  // namespace nxeffect

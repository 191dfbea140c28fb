#include "effect_adpcm.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace nxeffect {
namespace {

constexpr std::array<int16_t, 49> kStepSizes = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                                55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                                190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                                658, 724, 796, 876, 963, 1060, 1166, 1282, 1408, 1552};

// Index change by the code's magnitude bits: small codes step down, large ones up.
constexpr std::array<int16_t, 8> kIndexChange = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr uint8_t kCodeSign = 0x8;
constexpr uint8_t kCodeStep = 0x4;
constexpr uint8_t kCodeHalfStep = 0x2;
constexpr uint8_t kCodeQuarterStep = 0x1;
constexpr uint8_t kCodeMagnitude = 0x7;

constexpr int kPredictedMin = -2048;
constexpr int kPredictedMax = 2048;
// Predicted values are 12-bit; samples carry them 4 bits higher.
constexpr int kSampleShift = 4;

}  // namespace

int16_t AdpcmDecode(AdpcmState& state, uint8_t code) {
  const int step = kStepSizes[state.stepIndex];
  int difference = step / 8;
  if ((code & kCodeQuarterStep) != 0) difference += step / 4;
  if ((code & kCodeHalfStep) != 0) difference += step / 2;
  if ((code & kCodeStep) != 0) difference += step;
  if ((code & kCodeSign) != 0) difference = -difference;

  state.predicted = static_cast<int16_t>(std::clamp(state.predicted + difference, kPredictedMin, kPredictedMax));
  state.stepIndex = static_cast<int16_t>(
      std::clamp<int>(state.stepIndex + kIndexChange[code & kCodeMagnitude], 0, kStepSizes.size() - 1));
  // The predictor may reach +2048, whose sample would be one past the
  // 16-bit range; it saturates instead of wrapping to full-scale negative.
  return static_cast<int16_t>(std::min(state.predicted * (1 << kSampleShift), int{INT16_MAX}));
}

uint8_t AdpcmEncode(AdpcmState& state, int16_t sample) {
  const int difference = (sample >> kSampleShift) - state.predicted;
  const int step = kStepSizes[state.stepIndex];
  uint8_t code = difference < 0 ? kCodeSign : 0;
  int remainder = std::abs(difference);
  if (remainder >= step) {
    code |= kCodeStep;
    remainder -= step;
  }
  if (remainder >= step / 2) {
    code |= kCodeHalfStep;
    remainder -= step / 2;
  }
  if (remainder >= step / 4) code |= kCodeQuarterStep;
  AdpcmDecode(state, code);
  return code;
}

}  // namespace nxeffect

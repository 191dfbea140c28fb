// Small fixtures shared by the effect algorithm suites.
#ifndef TESTS_NXEFFECT_EFFECT_DSP_TEST_SUPPORT_H
#define TESTS_NXEFFECT_EFFECT_DSP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect_dsp.h"

namespace effect_dsp_test {

using Samples = std::vector<std::int16_t>;

// A state opened for `rate` and closed at the end of the test.
class OpenState {
 public:
  explicit OpenState(float rate) { EXPECT_TRUE(nxeffect::OpenEffectState(state_, rate)); }
  ~OpenState() { nxeffect::CloseEffectState(state_); }
  OpenState(const OpenState&) = delete;
  OpenState& operator=(const OpenState&) = delete;
  nxeffect::EffectState& operator*() { return state_; }
  nxeffect::EffectState* operator->() { return &state_; }

 private:
  nxeffect::EffectState state_;
};

// An open handle as the effect library fills it for a preset without
// settings: factors 1, every stage off.
inline VEAPI_HANDLE PlainHandle(float rate) {
  VEAPI_HANDLE handle;
  std::memset(&handle, 0, sizeof handle);
  handle.inUse = 1;
  handle.pitchFactor = 1.0f;
  handle.durationFactor = 1.0f;
  handle.samplingRate = rate;
  return handle;
}

// x[i] = step * i.
inline Samples Ramp(std::size_t n, std::int16_t step) {
  Samples x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<std::int16_t>(step * static_cast<std::int32_t>(i));
  return x;
}

inline Samples Impulse(std::size_t n, std::int16_t height) {
  Samples x(n, 0);
  x[0] = height;
  return x;
}

// Deterministic noise over the whole 16-bit range (a 32-bit LCG).
inline Samples Noise(std::size_t n, std::uint32_t seed) {
  Samples x(n);
  for (auto& sample : x) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(seed >> 16);
  }
  return x;
}

}  // namespace effect_dsp_test

#endif  // TESTS_NXEFFECT_EFFECT_DSP_TEST_SUPPORT_H

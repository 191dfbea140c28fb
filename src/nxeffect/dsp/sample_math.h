// Conversions every stage shares: the clamp to 16 bits with truncation
// toward zero, and bounded conversions of parameters that callers may have
// written anything into.
#ifndef NXEFFECT_DSP_SAMPLE_MATH_H
#define NXEFFECT_DSP_SAMPLE_MATH_H

#include <cstdint>

namespace nxeffect {

inline constexpr std::int32_t kSampleMax = 32767;
inline constexpr std::int32_t kSampleMin = -32768;

// Clamps to -32768 .. 32767, then truncates toward zero. NaN (from a
// parameter a caller wrote as NaN) gives silence rather than an undefined
// conversion.
template <typename Real>
inline std::int16_t ClampTruncate(Real value) noexcept {
  if (value >= static_cast<Real>(kSampleMax)) return static_cast<std::int16_t>(kSampleMax);
  if (value > static_cast<Real>(kSampleMin)) return static_cast<std::int16_t>(value);
  if (value <= static_cast<Real>(kSampleMin)) return static_cast<std::int16_t>(kSampleMin);
  return 0;
}

inline std::int16_t ClampInt(std::int64_t value) noexcept {
  if (value > kSampleMax) return static_cast<std::int16_t>(kSampleMax);
  if (value < kSampleMin) return static_cast<std::int16_t>(kSampleMin);
  return static_cast<std::int16_t>(value);
}

// Truncates toward zero and limits to lo .. hi; NaN gives lo.
template <typename Real>
inline std::int32_t TruncToInt(Real value, std::int32_t lo, std::int32_t hi) noexcept {
  if (!(value > static_cast<Real>(lo))) return lo;
  if (value >= static_cast<Real>(hi)) return hi;
  return static_cast<std::int32_t>(value);
}

}  // namespace nxeffect

#endif  // NXEFFECT_DSP_SAMPLE_MATH_H

// Pitch and duration: the overlap-add stretch that changes duration
// without changing pitch, the linear resampler that changes both, and what
// the pipeline builds from them (pitch shift, pitch sweep, double voice).
#ifndef NXEFFECT_DSP_PITCH_DURATION_H
#define NXEFFECT_DSP_PITCH_DURATION_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "effect_state.h"
#include "nxeffect/veapi.h"

namespace nxeffect {

// The lag from minLag to maxLag (inclusive) whose W = maxLag samples differ
// least from the window's first W samples, by the sum of absolute
// differences; on a tie the smaller lag. `window` holds 2 * maxLag samples.
// `hint` (any value; a lag in range makes the search faster, never changes
// its result) is where the search looks first: the last cycle's lag.
std::int32_t FindPeriod(const std::int16_t* window, std::int32_t minLag, std::int32_t maxLag,
                        std::int32_t hint) noexcept;

// Output about factor * n samples long at the same pitch. Copies the input
// when the factor (cut to three decimals) is 1 or not positive, when the
// rate is too low for a 16 ms window, or when the input is shorter than two
// windows. Throws std::length_error when the output would not fit a buffer
// call's int32 byte count, std::bad_alloc when memory is short.
std::vector<std::int16_t> Stretch(std::span<const std::int16_t> x, float factor, float rate);

// Linear interpolation to round(n / ratio) samples; a ratio of 1 copies, a
// ratio above n (or not positive) gives nothing.
std::vector<std::int16_t> Resample(std::span<const std::int16_t> x, float ratio);

// Stretch by the pitch factor, then resample back to about n samples.
std::vector<std::int16_t> PitchShift(std::span<const std::int16_t> x, float pitch, float rate);

// Moves the sweep one step (bouncing between 0.5 and 2) and sets the
// handle's pitch factor to it and its duration factor to the inverse.
void AdvancePitchSweep(PitchSweepState& sweep, VEAPI_HANDLE& handle) noexcept;

// Mixes the octave-down and octave-up voices of x; leaves the handle's pitch
// factor at 2, as the second voice set it.
std::vector<std::int16_t> DoubleVoice(std::span<const std::int16_t> x, VEAPI_HANDLE& handle, float rate);

}  // namespace nxeffect

#endif  // NXEFFECT_DSP_PITCH_DURATION_H

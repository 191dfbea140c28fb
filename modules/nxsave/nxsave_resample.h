// Rate change for audio read from files.
#ifndef MODULES_NXSAVE_RESAMPLE_H
#define MODULES_NXSAVE_RESAMPLE_H

#include <cstdint>
#include <vector>

// Linear interpolation between neighbouring input samples, without a
// low-pass filter: inserted prompts and background audio need the right
// length and pitch, not studio quality. The output holds
// round(count * toRate / fromRate) samples.
std::vector<int16_t> nxsave_resample_linear(const std::vector<int16_t>& input, int fromRate,
                                            int toRate);
// Output samples nxsave_resample_linear gives for `count` inputs.
int64_t nxsave_resampled_count(int64_t count, int fromRate, int toRate);

#endif  // MODULES_NXSAVE_RESAMPLE_H

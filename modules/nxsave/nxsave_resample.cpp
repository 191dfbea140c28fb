#include "nxsave_resample.h"

#include <cstddef>

int64_t nxsave_resampled_count(int64_t count, int fromRate, int toRate) {
  return (count * toRate + fromRate / 2) / fromRate;
}

std::vector<int16_t> nxsave_resample_linear(const std::vector<int16_t>& input, int fromRate,
                                            int toRate) {
  const int64_t inputCount = static_cast<int64_t>(input.size());
  const int64_t outputCount = nxsave_resampled_count(inputCount, fromRate, toRate);
  std::vector<int16_t> output(static_cast<size_t>(outputCount));
  for (int64_t i = 0; i < outputCount; ++i) {
    // Exact position i * fromRate / toRate, kept as a whole part and a
    // remainder so long inputs do not drift.
    const int64_t scaled = i * fromRate;
    int64_t left = scaled / toRate;
    const int64_t remainder = scaled % toRate;
    if (left >= inputCount) left = inputCount - 1;
    const int64_t right = left + 1 < inputCount ? left + 1 : left;
    const int64_t a = input[static_cast<size_t>(left)];
    const int64_t b = input[static_cast<size_t>(right)];
    const int64_t numerator = a * toRate + (b - a) * remainder;
    // Round half away from zero; the result lies between a and b.
    const int64_t value = numerator >= 0 ? (numerator + toRate / 2) / toRate
                                         : -((-numerator + toRate / 2) / toRate);
    output[static_cast<size_t>(i)] = static_cast<int16_t>(value);
  }
  return output;
}

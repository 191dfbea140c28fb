// Reverberation: a table of rows, visited in turn, each holding the last
// ten samples that passed through it at ever lower gains.
#include <algorithm>

#include "sample_math.h"
#include "stages.h"

namespace nxeffect {
namespace {

constexpr float kReverbLimit = 32766.0f;

// The distance between repeats, in samples. A factor above 1 would walk
// past the table's 1600 rows and one below 1/1600 (or a block of a single
// sample) would give 0 rows: both are held to the table.
std::size_t RowCount(float factor, std::size_t n) noexcept {
  std::size_t rows = static_cast<std::size_t>(
      TruncToInt(static_cast<float>(kReverbRows) * factor, 0, static_cast<std::int32_t>(kReverbRows)));
  if (rows > n) rows = static_cast<std::size_t>(static_cast<float>(n) * 0.9f);
  return std::max<std::size_t>(rows, 1);
}

std::int16_t ReverbSample(float* row, std::int16_t x, const ReverbState& state) noexcept {
  float tail = 0.0f;
  for (std::size_t j = 0; j < kReverbTaps; ++j) tail += row[j];
  const float y = std::clamp(static_cast<float>(x) + tail, -kReverbLimit, kReverbLimit);
  for (std::size_t j = 0; j + 1 < kReverbTaps; ++j) row[j] = row[j + 1] * state.decay;
  row[kReverbTaps - 1] = static_cast<float>(x) * state.inputGain;
  return static_cast<std::int16_t>(y);
}

}  // namespace

void ApplyReverb(ReverbState& state, float factor, std::int16_t* samples, std::size_t n) noexcept {
  if (!(factor > 0.0f)) return;
  const std::size_t rows = RowCount(factor, n);
  std::size_t row = static_cast<std::size_t>(state.visits % rows);
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = ReverbSample(state.table.get() + row * kReverbTaps, samples[i], state);
    if (++row == rows) row = 0;
  }
  state.visits += n;
}

}  // namespace nxeffect

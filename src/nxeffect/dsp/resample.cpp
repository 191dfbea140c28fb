// Length change by linear interpolation: the pitch shift's second half,
// which brings a stretched block back to its own length.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pitch_duration.h"
#include "sample_math.h"

namespace nxeffect {

std::vector<std::int16_t> Resample(std::span<const std::int16_t> x, float ratio) {
  const std::size_t n = x.size();
  if (ratio == 1.0f) return {x.begin(), x.end()};
  // A ratio above n would leave no sample to read; one that is not a
  // positive number has no length at all.
  if (!(ratio > 0.0f) || !std::isfinite(ratio) || ratio > static_cast<float>(n)) return {};

  const auto m = static_cast<std::size_t>(static_cast<float>(n) / ratio + 0.5f);
  std::vector<std::int16_t> y(m);
  const std::size_t last = n - 1;
  for (std::size_t i = 0; i < m; ++i) {
    const float at = static_cast<float>(i) * ratio;
    const std::size_t q = std::min(static_cast<std::size_t>(at), last);
    const std::size_t next = std::min(q + 1, last);
    const float from = x[q];
    y[i] = ClampTruncate(from + (static_cast<float>(x[next]) - from) * (at - static_cast<float>(q)));
  }
  return y;
}

}  // namespace nxeffect

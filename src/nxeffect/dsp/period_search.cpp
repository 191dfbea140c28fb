// The stretch's period search: for every candidate lag, the sum of absolute
// differences between the window and itself shifted by the lag. This is
// where the stretch spends its time, so the sum runs in fixed-size chunks
// the compiler vectorizes, and a lag is abandoned as soon as its running sum
// can no longer beat the best one. Speech keeps its period from one cycle to
// the next, so the search starts from the last cycle's lag: a good best sum
// from the start ends most other lags after a chunk or two.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "pitch_duration.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LORVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LORVANE_SANITIZED 1
#endif

#if defined(__linux__) && defined(__x86_64__) && !defined(LORVANE_SANITIZED)
#define LORVANE_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LORVANE_WIDEST_VECTORS
#endif

namespace nxeffect {
namespace {

// 64 differences of at most 65535 each fit an int32 with room to spare.
constexpr std::int32_t kChunk = 64;

// |a - b| of two 16-bit samples is at most 65535, so it fits 16 unsigned
// bits; writing it as max - min keeps the loop free of branches and widens
// only for the sum.
inline std::uint32_t AbsDiff(std::int16_t a, std::int16_t b) noexcept {
  return static_cast<std::uint16_t>(std::max(a, b) - std::min(a, b));
}

inline std::uint32_t ChunkSum(const std::int16_t* a, const std::int16_t* b) noexcept {
  std::uint32_t sum = 0;
  for (std::int32_t j = 0; j < kChunk; ++j) sum += AbsDiff(a[j], b[j]);
  return sum;
}

// The lag's sum, or any value of at least `limit` once the sum reaches it.
// On Linux the loader picks a build of it for the widest vectors the
// processor has; the result is the same integer sum either way. The
// sanitizers' runtimes are not up yet when the loader makes that choice, so
// their builds keep one version.
std::uint64_t LagSum(const std::int16_t* window, std::int32_t lag, std::int32_t length, std::uint64_t limit) noexcept
    LORVANE_WIDEST_VECTORS;

std::uint64_t LagSum(const std::int16_t* window, std::int32_t lag, std::int32_t length, std::uint64_t limit) noexcept {
  const std::int16_t* shifted = window + lag;
  std::uint64_t sum = 0;
  std::int32_t j = 0;
  for (; j + kChunk <= length; j += kChunk) {
    sum += ChunkSum(shifted + j, window + j);
    if (sum >= limit) return sum;
  }
  for (; j < length; ++j) sum += AbsDiff(shifted[j], window[j]);
  return sum;
}

}  // namespace

std::int32_t FindPeriod(const std::int16_t* window, std::int32_t minLag, std::int32_t maxLag,
                        std::int32_t hint) noexcept {
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  std::int32_t bestLag = maxLag + 1;  // beaten by any lag
  if (hint >= minLag && hint <= maxLag) {
    best = LagSum(window, hint, maxLag, best);
    bestLag = hint;
  }
  for (std::int32_t lag = minLag; lag <= maxLag; ++lag) {
    if (lag == hint) continue;
    // On a tie the smaller lag wins: a lag below the best one may still win
    // by equalling its sum, one above it must do better. A running sum past
    // that ends the lag early without changing the result.
    const bool winsTies = lag < bestLag;
    const std::uint64_t limit = winsTies && best != std::numeric_limits<std::uint64_t>::max() ? best + 1 : best;
    const std::uint64_t sum = LagSum(window, lag, maxLag, limit);
    if (sum < best || (winsTies && sum == best)) {
      best = sum;
      bestLag = lag;
    }
  }
  return bestLag;
}

}  // namespace nxeffect

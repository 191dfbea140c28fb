// Duration change without pitch change: a pitch-synchronous overlap-add.
// Each cycle finds the local period T in a two-period window, cross-fades
// one period into the next, and then copies L = T * k samples on, where k
// follows from the factor and a running error keeps the lengths on target.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "pitch_duration.h"
#include "sample_math.h"

namespace nxeffect {
namespace {

// A buffer call reports its output in int32 bytes, two per sample.
constexpr double kMaxOutputSamples = std::numeric_limits<std::int32_t>::max() / 2;
// Above this rate the window lengths no longer fit the integer arithmetic;
// no audio runs that fast, so such input is passed through.
constexpr float kMaxRate = 1.0e7f;

struct Window {
  std::int32_t minLag = 0;  // shortest period searched, 4 ms
  std::int32_t length = 0;  // W: longest period searched, 16 ms; a window holds 2W
};

std::int32_t SamplesAt(float rate, float per8000) noexcept {
  return static_cast<std::int32_t>(rate * per8000 / 8000.0f);
}

// false when the rate leaves no usable window (the input is copied then).
bool WindowFor(float rate, Window& window) noexcept {
  if (!(rate > 0.0f) || !(rate < kMaxRate)) return false;
  window.minLag = SamplesAt(rate, 32.0f);
  window.length = SamplesAt(rate, 128.0f);
  if (window.minLag < SamplesAt(rate, 16.0f) || window.length > SamplesAt(rate, 256.0f) ||
      window.length <= SamplesAt(rate, 64.0f) || 2 * window.length >= SamplesAt(rate, 1024.0f)) {
    return false;
  }
  // Below 250 Hz the shortest period would be 0 samples: the window would
  // match itself at lag 0 and the stretch would never advance.
  window.minLag = std::max(window.minLag, 1);
  return true;
}

// dest[j] = (1 - j / (T - 1)) * fadeOut[j] + (j / (T - 1)) * fadeIn[j]. dest
// may be fadeIn. With T = 1 the single sample takes the weight of every
// first sample, 0, instead of dividing by zero.
void CrossFade(std::int16_t* dest, const std::int16_t* fadeOut, const std::int16_t* fadeIn, std::int32_t period) {
  const float last = static_cast<float>(period - 1);
  for (std::int32_t j = 0; j < period; ++j) {
    const float in = period > 1 ? static_cast<float>(j) / last : 0.0f;
    dest[j] = ClampTruncate((1.0f - in) * static_cast<float>(fadeOut[j]) + in * static_cast<float>(fadeIn[j]));
  }
}

// L = trunc(T * k), nudged by one whenever the carried error reaches half a
// sample, so that the lengths average T * k.
std::int64_t NextLength(std::int32_t period, float k, float& error) noexcept {
  const float exact = static_cast<float>(period) * k;
  std::int64_t length = static_cast<std::int64_t>(exact);
  error = error + static_cast<float>(length) - exact;
  if (error >= 0.5f) {
    length -= 1;
    error -= 1.0f;
  } else if (error <= -0.5f) {
    length += 1;
    error += 1.0f;
  }
  return std::max<std::int64_t>(length, 0);
}

class Stretcher {
 public:
  Stretcher(std::span<const std::int16_t> x, float d, const Window& window)
      : x_(x),
        lengthening_(d > 1.0f),
        k_(lengthening_ ? 1.0f / (d - 1.0f) : d / (1.0f - d)),
        minLag_(window.minLag),
        maxLag_(window.length),
        window_(2 * static_cast<std::size_t>(window.length)) {}

  void Run(std::vector<std::int16_t>& y) {
    while (x_.size() - pos_ >= window_.size()) {
      Cycle(y);
      if (static_cast<double>(y.size()) > kMaxOutputSamples) throw std::length_error("stretch output too long");
    }
    y.insert(y.end(), x_.begin() + static_cast<std::ptrdiff_t>(pos_), x_.end());
  }

 private:
  void Cycle(std::vector<std::int16_t>& y) {
    std::copy_n(x_.begin() + static_cast<std::ptrdiff_t>(pos_), window_.size(), window_.begin());
    std::int16_t* w = window_.data();
    const std::int32_t period = FindPeriod(w, minLag_, maxLag_, lastPeriod_);
    lastPeriod_ = period;
    std::size_t start = 0;
    if (lengthening_) {
      y.insert(y.end(), w, w + period);
      CrossFade(w, w + period, w, period);
    } else {
      CrossFade(w + period, w, w + period, period);
      start = static_cast<std::size_t>(period);
    }
    const std::int64_t length = NextLength(period, k_, error_);
    AppendFrom(start, static_cast<std::size_t>(length), y);
  }

  // Appends `length` samples from window position `start` on, running into
  // the input after the window, and moves the next window past them. The
  // copy stops at the end of the input.
  void AppendFrom(std::size_t start, std::size_t length, std::vector<std::int16_t>& y) {
    const std::size_t count = std::min(length, x_.size() - pos_ - start);
    const std::size_t fromWindow = std::min(count, window_.size() - start);
    y.insert(y.end(), window_.begin() + static_cast<std::ptrdiff_t>(start),
             window_.begin() + static_cast<std::ptrdiff_t>(start + fromWindow));
    const auto afterWindow = x_.begin() + static_cast<std::ptrdiff_t>(pos_ + window_.size());
    y.insert(y.end(), afterWindow, afterWindow + static_cast<std::ptrdiff_t>(count - fromWindow));
    pos_ += start + count;
  }

  std::span<const std::int16_t> x_;
  bool lengthening_;
  float k_;
  std::int32_t minLag_;
  std::int32_t maxLag_;
  std::vector<std::int16_t> window_;
  std::int32_t lastPeriod_ = -1;  // where the next cycle's search starts
  std::size_t pos_ = 0;
  float error_ = 0.0f;
};

}  // namespace

std::vector<std::int16_t> Stretch(std::span<const std::int16_t> x, float factor, float rate) {
  if (!std::isfinite(factor)) return {x.begin(), x.end()};
  const float d = std::trunc(factor * 1000.0f) / 1000.0f;
  if (d <= 0.0f || d == 1.0f) return {x.begin(), x.end()};
  Window window;
  if (!WindowFor(rate, window)) return {x.begin(), x.end()};
  if (x.size() < 2 * static_cast<std::size_t>(window.length)) return {x.begin(), x.end()};

  const double room = 2.0 * window.length + std::trunc(static_cast<double>(x.size()) * factor);
  if (room > kMaxOutputSamples) throw std::length_error("stretch output too long");
  std::vector<std::int16_t> y;
  y.reserve(static_cast<std::size_t>(room));
  Stretcher(x, d, window).Run(y);
  return y;
}

}  // namespace nxeffect

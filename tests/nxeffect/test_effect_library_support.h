// What the effect library's suites share: a test signal, the library held
// as one user for a scope, and a handle closed at the end of its scope.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "effect_exports.h"

namespace nxeffect::test {

// A tone with a slow ramp under it: every sample differs from its
// neighbours, so a lost, doubled or reordered sample shows.
inline std::vector<int16_t> TestSignal(std::size_t count, double frequency = 220.0, double rate = 16000.0) {
  std::vector<int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double tone = 12000.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    samples[i] = static_cast<int16_t>(tone + static_cast<double>(i % 997) * 3.0);
  }
  return samples;
}

inline std::vector<int16_t> SamplesOf(const void* bytes, int32_t length) {
  const auto* samples = static_cast<const int16_t*>(bytes);
  return {samples, samples + length / static_cast<int32_t>(sizeof(int16_t))};
}

// The library initialized for one scope, as one of its users.
class LibraryUser {
 public:
  LibraryUser() { VEAPI_INIT(); }
  ~LibraryUser() { VEAPI_EXIT(); }
  LibraryUser(const LibraryUser&) = delete;
  LibraryUser& operator=(const LibraryUser&) = delete;
};

class ScopedHandle {
 public:
  ScopedHandle(int32_t preset, float rate, int32_t encoding) : handle_(VEAPI_OPEN(preset, rate, encoding)) {}
  ~ScopedHandle() {
    if (handle_ != nullptr) VEAPI_CLOSE(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  VEAPI_HANDLE* get() const { return handle_; }
  VEAPI_HANDLE* operator->() const { return handle_; }

  // One buffer call; the output bytes, empty (with a test failure) when it fails.
  std::vector<uint8_t> Process(const void* input, int32_t length) const {
    int32_t outputLength = -1;
    const void* output = VEAPI_BUFFER(handle_, input, length, &outputLength);
    EXPECT_NE(output, nullptr) << "errno " << errno;
    if (output == nullptr) return {};
    EXPECT_EQ(outputLength, handle_->outputLength);
    const auto* bytes = static_cast<const uint8_t*>(output);
    return {bytes, bytes + outputLength};
  }

  std::vector<int16_t> Process(const std::vector<int16_t>& samples) const {
    const std::vector<uint8_t> bytes = Process(samples.data(), static_cast<int32_t>(samples.size() * sizeof(int16_t)));
    return SamplesOf(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

 private:
  VEAPI_HANDLE* handle_;
};

}  // namespace nxeffect::test

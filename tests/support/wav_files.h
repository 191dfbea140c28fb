// Reading and writing the audio files tests compare: whole files as bytes,
// the samples of a WAV file, and a 16-bit mono WAV file to insert.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lorvane::test {

// The whole file; empty when it cannot be read.
inline std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The 16-bit samples of a WAV file as bytes; empty when it cannot be read.
inline std::vector<char> WavBytes(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<short> samples(static_cast<std::size_t>(info.frames));
  sf_read_short(file, samples.data(), info.frames);
  sf_close(file);
  const char* bytes = reinterpret_cast<const char*>(samples.data());
  return {bytes, bytes + samples.size() * sizeof(short)};
}

// A 16-bit mono WAV file of `samples` at `rate`.
inline void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

}  // namespace lorvane::test

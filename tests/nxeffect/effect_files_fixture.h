// Raw and WAV files for the effect library's file jobs: WAV files built field
// by field, and a scratch folder for input and output.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "test_effect_library_support.h"

namespace nxeffect::test {

using lorvane::test::TempDir;

inline std::string BytesOf(const std::vector<int16_t>& samples) {
  return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)};
}

template <typename Integer>
void Put(std::string& out, Integer value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A WAV file built field by field, so that each field can be made wrong.
struct WavFile {
  uint32_t formatSize = 16;
  uint16_t bitsPerSample = 16;
  uint32_t samplingRate = 16000;
  bool fact = false;
  uint32_t factSize = 4;
  int64_t dataSizeExcess = 0;  // added to the true data size
  std::string data = std::string();

  std::string Build() const {
    std::string out = "RIFF";
    Put<uint32_t>(out, 0);  // the reader does not check it
    out += "WAVEfmt ";
    Put<uint32_t>(out, formatSize);
    Put<uint16_t>(out, 1);
    Put<uint16_t>(out, 1);
    Put<uint32_t>(out, samplingRate);
    Put<uint32_t>(out, samplingRate * bitsPerSample / 8);
    Put<uint16_t>(out, static_cast<uint16_t>(bitsPerSample / 8));
    Put<uint16_t>(out, bitsPerSample);
    if (formatSize > 16) out.append(formatSize - 16, '\xAB');
    if (fact) {
      out += "fact";
      Put<uint32_t>(out, factSize);
      Put<uint32_t>(out, 12345);
    }
    out += "data";
    Put<uint32_t>(out, static_cast<uint32_t>(static_cast<int64_t>(data.size()) + dataSizeExcess));
    return out + data;
  }
};

inline uint32_t U32At(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class EffectFiles : public ::testing::Test {
 protected:
  std::filesystem::path In(const std::string& content) const { return folder_.Write("in.bin", content); }
  std::filesystem::path Out() const { return folder_.path() / "out.bin"; }

  TempDir folder_;
};

}  // namespace nxeffect::test

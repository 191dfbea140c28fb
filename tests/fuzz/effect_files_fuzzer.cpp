// The effect library's file jobs: raw files in each encoding and WAV files,
// read whole, processed with a preset and written out. A job either writes
// its output or fails with -1 and leaves none.
//
// Input: one byte choosing WAV or raw and the preset, one the rate and one
// the encoding of raw files, then the file.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "nxeffect/veapi.h"

namespace {

namespace fs = std::filesystem;
using lorvane::fuzz::Require;

fs::path g_input;
fs::path g_output;

// Rates the library takes and some it must refuse.
constexpr float kRates[] = {8000.0f, 11025.0f, 16000.0f, 22050.0f, 44100.0f, 48000.0f, 0.0f, -8000.0f, 1e9f};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_input = lorvane::fuzz::ScratchFolder() / "input";
  g_output = lorvane::fuzz::ScratchFolder() / "output";
  VEAPI_INIT();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  const bool wav = (choice & 1) != 0;
  const int preset = (choice >> 1) % (VEAPI_PRESET_COUNT + 1);  // the last is no preset
  const float rate = kRates[input.Byte() % (sizeof kRates / sizeof kRates[0])];
  const int encoding = input.Byte() % (VEAPI_ENCODING_COUNT + 1);  // the last is no encoding
  lorvane::fuzz::WriteFile(g_input, input.Rest());
  std::error_code ignored;
  fs::remove(g_output, ignored);

  const int result = wav ? VEAPI_WAVEFILE(g_input.c_str(), g_output.c_str(), preset)
                         : VEAPI_FILE(g_input.c_str(), g_output.c_str(), preset, rate, encoding);
  Require(result == 0 || result == -1, "a file job succeeds or fails with -1");
  Require(fs::exists(g_output) == (result == 0), "a failed job leaves no output, a done one its file");
  if (preset == VEAPI_PRESET_COUNT || (!wav && encoding == VEAPI_ENCODING_COUNT)) {
    Require(result == -1, "no preset or no encoding fails the job");
  }
  return 0;
}

/*
 * Writes speech straight to a WAV file through the program's own voice handle. The handle is
 * opened with the voice, attributes, effect and dictionary of the options, then aimed at the
 * output file, and the whole text is synthesized in one call. The length printed afterwards is
 * read back from the finished file.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "speak.h"
#include "voice_handle.h"

namespace say {

namespace {

constexpr int kWavPcm16 = 5;  // the file writer's code for 16-bit PCM WAV
constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;

// Seconds of audio in a PCM WAV file, from its rate and its size.
double WavSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[44] = {};
  // A file that cannot be opened, or is shorter than the 44-byte header, reports 0 s.
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0.0;
  // The sample rate is little-endian at bytes 24..27. The top byte is widened before its shift so
  // that a value of 128 or more does not overflow int.
  const std::uint32_t rate =
      header[24] | header[25] << 8 | header[26] << 16 | static_cast<std::uint32_t>(header[27]) << 24;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || rate == 0 || size < sizeof header) return 0.0;
  // Two bytes per sample means mono 16-bit audio, as kWavPcm16 asks. For example, 44 + 88200 bytes
  // at 22050 Hz gives 88200 / 2 / 22050 = 2.00 s.
  return static_cast<double>(size - sizeof header) / 2.0 / rate;
}

}  // namespace

int SpeakToFile(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  OwnVoice owned;
  ENGINE_INFO* engine = nullptr;
  if (const int opened = OpenVoiceHandle(plugin, options, voice, &owned, &engine); opened != kExitOk) return opened;
  VOICE_INFO* handle = owned.get();
  if (int code = plugin.SetOutputFile(handle, options.out_file.c_str(), kWavPcm16); code != 0) {
    return FailStep(plugin, handle, "opening the output file", code);
  }
  if (int code = plugin.TextToFile(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml); code != 0) {
    return FailStep(plugin, handle, "writing the speech", code);
  }
  if (!options.quiet) {
    std::printf("done\nwrote %s (%.2f s)\n", options.out_file.c_str(), WavSeconds(options.out_file));
  }
  return kExitOk;
}

}  // namespace say

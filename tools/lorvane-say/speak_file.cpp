#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "speak.h"

namespace say {

namespace {

constexpr char kEngineType[] = "g22";
constexpr int kWavPcm16 = 5;  // the file writer's code for 16-bit PCM WAV
constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;

// The plug-in's published percentage scale (pitch 50..200, speed 50..400,
// volume 0..500), applied here because the file is written on a voice handle
// of this program's own.
int EngineValue(int flag, int percentage) {
  const long long p = percentage;
  switch (flag) {
    case 0: return static_cast<int>(p * 150 / 100 + 50);
    case 1: return static_cast<int>(p * 350 / 100 + 50);
    default: return static_cast<int>(p * 5);
  }
}

// Seconds of audio in a PCM WAV file, from its rate and its size.
double WavSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[44] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0.0;
  const std::uint32_t rate = header[24] | header[25] << 8 | header[26] << 16 | static_cast<std::uint32_t>(header[27]) << 24;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || rate == 0 || size < sizeof header) return 0.0;
  return static_cast<double>(size - sizeof header) / 2.0 / rate;
}

int Fail(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code) {
  const ERROR_INFO* error = plugin.GetLastErrorInfo(handle);
  std::fprintf(stderr, "lorvane-say: %s failed (code %d%s%s)\n", step, code, error != nullptr ? ", " : "",
               error != nullptr ? error->szErrorMessage : "");
  plugin.ReleaseHandle(handle);
  return kExitPlugin;
}

}  // namespace

int SpeakToFile(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  ENGINE_INFO* engine = plugin.GetEngine(voice.c_str(), kEngineType);
  if (engine == nullptr) {
    std::fprintf(stderr, "lorvane-say: the voice '%s' is not installed\n", voice.c_str());
    return kExitUsage;
  }
  VOICE_INFO* handle = plugin.CreateHandle();
  if (handle == nullptr) {
    std::fprintf(stderr, "lorvane-say: no voice handle could be created\n");
    return kExitPlugin;
  }
  if (int code = plugin.SetEngineHandle(handle, engine); code != 0) return Fail(plugin, handle, "binding the voice", code);
  const std::pair<int, const std::optional<int>*> attributes[] = {
      {0, &options.pitch}, {1, &options.rate}, {2, &options.volume}};
  for (const auto& [flag, percentage] : attributes) {
    if (!*percentage) continue;
    if (int code = plugin.SetAttr(handle, flag, EngineValue(flag, **percentage)); code != 0) {
      return Fail(plugin, handle, "setting an attribute", code);
    }
  }
  if (int code = plugin.SetOutputFile(handle, options.out_file.c_str(), kWavPcm16); code != 0) {
    return Fail(plugin, handle, "opening the output file", code);
  }
  if (int code = plugin.TextToFile(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml); code != 0) {
    return Fail(plugin, handle, "writing the speech", code);
  }
  plugin.ReleaseHandle(handle);
  if (!options.quiet) {
    std::printf("done\nwrote %s (%.2f s)\n", options.out_file.c_str(), WavSeconds(options.out_file));
  }
  return kExitOk;
}

}  // namespace say

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "attribute_scale.h"
#include "speak.h"
#include "voice_attributes.h"

namespace say {

namespace {

constexpr int kWavPcm16 = 5;  // the file writer's code for 16-bit PCM WAV
constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;

// Seconds of audio in a PCM WAV file, from its rate and its size.
double WavSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[44] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0.0;
  const std::uint32_t rate =
      header[24] | header[25] << 8 | header[26] << 16 | static_cast<std::uint32_t>(header[27]) << 24;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || rate == 0 || size < sizeof header) return 0.0;
  return static_cast<double>(size - sizeof header) / 2.0 / rate;
}

void ReportFailure(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code) {
  const ERROR_INFO* error = plugin.GetLastErrorInfo(handle);
  std::fprintf(stderr, "lorvane-say: %s failed (code %d%s%s)\n", step, code, error != nullptr ? ", " : "",
               error != nullptr ? error->szErrorMessage : "");
}

int Fail(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code) {
  ReportFailure(plugin, handle, step, code);
  return kExitPlugin;
}

// This program's voice handle, released through the SDK on every way out.
struct HandleRelease {
  const PluginFunctions* plugin;
  void operator()(VOICE_INFO* handle) const { plugin->ReleaseHandle(handle); }
};
using VoiceHandle = std::unique_ptr<VOICE_INFO, HandleRelease>;

// Sets one attribute on this program's own voice handle, in engine values,
// from the normal value the handle reads before any change.
int ApplyAttribute(const PluginFunctions& plugin, VOICE_INFO* handle, ENGINE_INFO* engine, const std::string& voice,
                   const AttributeRequest& request) {
  const int flag = static_cast<int>(request.attribute);
  int normal = 0;
  if (const int code = plugin.GetAttr(handle, flag, &normal); code != 0) {
    ReportFailure(plugin, handle, "reading an attribute", code);
    return kExitPlugin;
  }
  const std::optional<int> value =
      ResolveRequest(request, SpanOfVoice(plugin, engine, request.attribute, normal), voice);
  if (!value) return kExitUsage;
  if (*value == normal) return kExitOk;
  if (const int code = plugin.SetAttr(handle, flag, *value); code != 0) {
    ReportFailure(plugin, handle, "setting an attribute", code);
    return kExitPlugin;
  }
  return kExitOk;
}

}  // namespace

int SpeakToFile(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  ENGINE_INFO* engine = plugin.GetEngine(voice.c_str(), kVoiceEngineType);
  if (engine == nullptr) {
    std::fprintf(stderr, "lorvane-say: the voice '%s' is not installed\n", voice.c_str());
    return kExitUsage;
  }
  const VoiceHandle owned(plugin.CreateHandle(), HandleRelease{&plugin});
  VOICE_INFO* handle = owned.get();
  if (handle == nullptr) {
    std::fprintf(stderr, "lorvane-say: no voice handle could be created\n");
    return kExitPlugin;
  }
  if (int code = plugin.SetEngineHandle(handle, engine); code != 0)
    return Fail(plugin, handle, "binding the voice", code);
  for (const AttributeRequest& request : RequestedAttributes(options)) {
    if (const int result = ApplyAttribute(plugin, handle, engine, voice, request); result != kExitOk) return result;
  }
  if (options.effect) {
    if (int code = plugin.SetEffect(handle, *options.effect); code != 0) {
      return Fail(plugin, handle, "choosing the effect", code);
    }
  }
  if (int code = plugin.SetOutputFile(handle, options.out_file.c_str(), kWavPcm16); code != 0) {
    return Fail(plugin, handle, "opening the output file", code);
  }
  if (int code = plugin.TextToFile(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml); code != 0) {
    return Fail(plugin, handle, "writing the speech", code);
  }
  if (!options.quiet) {
    std::printf("done\nwrote %s (%.2f s)\n", options.out_file.c_str(), WavSeconds(options.out_file));
  }
  return kExitOk;
}

}  // namespace say

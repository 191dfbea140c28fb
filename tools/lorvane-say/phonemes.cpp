// --phonemes and --ipa: what the voice would say, as text.
#include <cstdio>

#include "speak.h"
#include "voice_handle.h"

namespace say {

namespace {

// The engine's own phoneme names; IPA comes as code points the SDK turns
// into UTF-8.
constexpr int kEngineFormat = 0;

}  // namespace

int PrintPhonemes(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  OwnVoice owned;
  ENGINE_INFO* engine = nullptr;
  if (const int opened = OpenVoiceHandle(plugin, options, voice, &owned, &engine); opened != kExitOk) return opened;
  VOICE_INFO* handle = owned.get();
  char* phonemes = nullptr;
  int length = 0;
  const int format = options.ipa ? NXAPI_PHONEME_FORMAT_HEX : kEngineFormat;
  const int code =
      plugin.TextToPhoneme(handle, options.text.c_str(), -1, NXAPI_TEXT_UTF8, format, &length, &phonemes, 0);
  if (code != 0) return FailStep(plugin, handle, "analysing the text", code);
  if (phonemes != nullptr) std::fwrite(phonemes, 1, static_cast<size_t>(length), stdout);
  std::fputc('\n', stdout);
  plugin.FreeBuffer(phonemes);
  return kExitOk;
}

}  // namespace say

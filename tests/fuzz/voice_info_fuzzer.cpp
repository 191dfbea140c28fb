// "voice_info.json" as the speech core reads a voice folder: the JSON, its
// keys with their types and ranges, and the effect suffix of a voice name.
// Bad files may only fail with the errors the reader documents.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "nxapi/nxapi_handle.h"
#include "utilities/resource_loading/voices_loader.h"

namespace {

using lorvane::fuzz::Require;
namespace voice_loader = resource::voice_loader;

const std::filesystem::path& VoiceFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = lorvane::fuzz::ScratchFolder() / "KSN_Lorvane_fuzz";
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

void CheckVoice(const voice_loader::VoiceResource& voice) {
  Require(
      voice.effect == NXAPI_EFFECT_NONE || (voice.effect >= NXAPI_EFFECT_FIRST && voice.effect <= NXAPI_EFFECT_LAST),
      "a voice's effect is a preset or none");
  std::string name;
  int effect = -2;
  if (voice_loader::SplitEffectSuffix(voice.name, &name, &effect)) {
    Require(effect >= NXAPI_EFFECT_FIRST && effect <= NXAPI_EFFECT_LAST, "an effect suffix names a preset");
    Require(voice.name.compare(0, name.size(), name) == 0, "the suffix is cut off the name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = VoiceFolder();
  lorvane::fuzz::WriteFile(folder / voice_loader::kVoiceInfoFile,
                           std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    CheckVoice(voice_loader::RetrieveVoiceResource(folder.string()));
  } catch (const nlohmann::json::exception&) {
  } catch (const std::out_of_range&) {
  } catch (const std::runtime_error&) {
  }
  return 0;
}

// Discovery of installed voices: folders named "KSN_Lorvane_*" in the voices
// folder, each described by its "voice_info.json".
#pragma once

#include <string>
#include <vector>

#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_handle.h"
#include "utilities/resource_loading/resource.h"

namespace resource::voice_loader {

inline constexpr char kVoiceFolderPrefix[] = "KSN_Lorvane_";
inline constexpr char kVoiceInfoFile[] = "voice_info.json";
inline constexpr char kEngineDataFolder[] = "g22";

class VoiceResource : public ResourceInfo<ENGINE_INFO*> {
 public:
  ~VoiceResource() override = default;

  std::string name;
  std::string language;
  std::string lang_code;
  std::string iso_code;
  std::string gender;
  std::string engine_path;  // <voice folder>/<name>/g22
  int speaker_id = 0;
  int code_page = 0;
  // The voice effect it speaks with ("effect", a preset 0 to 13), or
  // NXAPI_EFFECT_NONE when the description names none.
  int effect = NXAPI_EFFECT_NONE;
};

// A voice name with an effect suffix, "<voice>_effect<N>" (the form SSML
// voice names take): true with the voice's name and the preset when the
// suffix is there and N is a preset (decimal digits only), else false.
bool SplitEffectSuffix(const std::string& name, std::string* voice, int* effect);

// The default voices folder: two levels above the plug-in folder; empty
// (with an error logged) when it cannot be formed.
std::string GetVoicesInstalledLocation();

// Every voice in `directory` (the default voices folder when empty), in
// folder-name order so that the first voice is the same on every machine.
// Folders that cannot be read are skipped with an error line; an error of the
// listing itself throws.
std::vector<VoiceResource> GetAllVoices(const std::string& directory);

// Reads one voice folder. Throws std::runtime_error when the description is
// missing or unreadable, nlohmann::json's exceptions when it is not valid
// JSON or a key has the wrong type, and std::out_of_range for a number out
// of its range (an "effect" that is no preset).
VoiceResource RetrieveVoiceResource(const std::string& voice_folder);

}  // namespace resource::voice_loader

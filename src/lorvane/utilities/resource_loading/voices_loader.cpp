// Finding the installed voices and reading their descriptions.
#include "utilities/resource_loading/voices_loader.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "log/log.h"
#include "utilities/resource_loading/voice_info_json.h"

namespace resource::voice_loader {

namespace fs = std::filesystem;

namespace {

// Used by GetVoicesInstalledLocation: from the plug-in folder "/a/b/plugin", two levels up give
// "/a".
constexpr int kLevelsAboveDll = 2;

// An entry that cannot be examined (a link loop, no permission) is no voice
// folder; it must not cost the other voices.
bool IsVoiceFolder(const fs::directory_entry& entry) {
  std::error_code unreadable;
  // The error_code overload reports false instead of throwing, so an entry that cannot be examined
  // is skipped.
  return entry.is_directory(unreadable) && entry.path().filename().string().starts_with(kVoiceFolderPrefix);
}

// The folder's entries in name order: the listing's own order differs between
// file systems, and the first voice becomes the initial one.
std::vector<fs::directory_entry> SortedEntries(const fs::path& directory) {
  // The iterator constructor without an error_code throws when the folder cannot be listed. Names
  // compare byte by byte, so "KSN_Lorvane_B" sorts before "KSN_Lorvane_a".
  std::vector<fs::directory_entry> entries{fs::directory_iterator(directory), fs::directory_iterator()};
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return entries;
}

std::string ResolveVoicesDirectory(const std::string& directory) {
  // An empty argument selects the default folder beside the plug-in.
  return directory.empty() ? GetVoicesInstalledLocation() : directory;
}

}  // namespace

std::string GetVoicesInstalledLocation() {
  const std::string dll_location = GetDllLocation();
  if (dll_location.empty()) {
    LV_ERROR("GetVoicesInstalledLocation: Failed to get DLL location");
    return {};
  }
  fs::path location(dll_location);
  for (int level = 0; level < kLevelsAboveDll; ++level) {
    // At the root, parent_path returns the path itself ("/" gives "/"), and a single relative
    // component has no parent. Either case ends the climb with an error: "/opt" goes up to "/",
    // then stops.
    if (!location.has_parent_path() || location.parent_path() == location) {
      LV_ERROR("GetVoicesInstalledLocation: Cannot go up {} levels from: {}", kLevelsAboveDll, dll_location);
      return {};
    }
    location = location.parent_path();
  }
  LV_TRACE("GetVoicesInstalledLocation: Addons directory: {}", location.string());
  return location.string();
}

std::vector<VoiceResource> GetAllVoices(const std::string& directory) {
  const std::string voices_directory = ResolveVoicesDirectory(directory);
  if (voices_directory.empty()) {
    LV_ERROR("GetAllVoices: Could not determine voices directory");
    return {};
  }
  if (!fs::is_directory(voices_directory)) {
    LV_ERROR("GetAllVoices: Directory does not exist: {}", voices_directory);
    return {};
  }
  std::vector<VoiceResource> voices;
  for (const fs::directory_entry& entry : SortedEntries(voices_directory)) {
    if (!IsVoiceFolder(entry)) continue;
    const std::string folder_name = entry.path().filename().string();
    // The try covers one folder only: a missing or bad description skips that voice and keeps the
    // others.
    try {
      voices.push_back(RetrieveVoiceResource(entry.path().string()));
      LV_DEBUG("GetAllVoices: Found voice '{}' in {}", voices.back().name, folder_name);
    } catch (const std::exception& failure) {
      // An error, not a warning: the voice is missing for the host's user.
      LV_ERROR("GetAllVoices: Skipping folder '{}': {}", folder_name, failure.what());
    }
  }
  LV_INFO("GetAllVoices: Found {} voices in {}", voices.size(), voices_directory);
  return voices;
}

bool SplitEffectSuffix(const std::string& name, std::string* voice, int* effect) {
  constexpr std::string_view kSuffix = "_effect";
  const std::size_t at = name.rfind(kSuffix);
  // rfind takes the last suffix, so "a_effect1_effect2" gives voice "a_effect1" and effect 2. A
  // name that begins with the suffix would leave no voice name and is refused.
  if (at == std::string::npos || at == 0) return false;
  const std::string_view digits = std::string_view(name).substr(at + kSuffix.size());
  // Two digits at most keep stoi far from overflow. "Anna_effect07" gives 7; "Anna_effect100" is
  // refused.
  if (digits.empty() || digits.size() > 2 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int number = std::stoi(std::string(digits));
  // Digits that name no preset leave both outputs untouched.
  if (number < NXAPI_EFFECT_FIRST || number > NXAPI_EFFECT_LAST) return false;
  *voice = name.substr(0, at);
  *effect = number;
  return true;
}

VoiceResource RetrieveVoiceResource(const std::string& voice_folder) {
  const fs::path info_path = fs::path(voice_folder) / kVoiceInfoFile;
  const nlohmann::json description = ReadVoiceInfoJson(info_path.string());
  VoiceResource voice;
  voice.name = ReadString(description, "name");
  voice.language = ReadString(description, "language");
  voice.lang_code = ReadString(description, "lang_code");
  voice.iso_code = ReadString(description, "iso_code");
  voice.gender = ReadString(description, "gender");
  voice.speaker_id = ReadInt(description, "speaker_id");
  voice.code_page = ReadInt(description, "code_page");
  voice.effect = ReadEffect(description);
  // The engine folder follows the "name" read from the description, not the folder's own name.
  voice.engine_path = (fs::path(voice_folder) / voice.name / kEngineDataFolder).string();
  LV_TRACE("RetrieveVoiceResource: Loaded voice '{}' from {}", voice.name, voice_folder);
  return voice;
}

}  // namespace resource::voice_loader

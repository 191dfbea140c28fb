#include "voice_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

namespace say {

namespace {

namespace fs = std::filesystem;

constexpr char kVoiceFolderPrefix[] = "KSN_Lorvane_";

// The folder's voice name and language as its description gives them; the
// plug-in decides whether the voice is usable, not this.
bool ReadDescription(const fs::path& folder, VoiceEntry* entry) {
  std::ifstream file(folder / "voice_info.json");
  if (!file) return false;
  try {
    const nlohmann::json info = nlohmann::json::parse(file);
    const auto name = info.find("name");
    if (name == info.end() || !name->is_string()) return false;
    entry->name = name->get<std::string>();
    const auto language = info.find("language");
    entry->language = language != info.end() && language->is_string() ? language->get<std::string>() : "";
    entry->folder = folder.string();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// The data folders of the voices registered with the SDK, as it holds them.
std::set<std::string> RegisteredDataFolders(const PluginFunctions& plugin) {
  std::set<std::string> folders;
  for (const ENGINE_INFO* engine = plugin.GetFirstInstalledEngine(); engine != nullptr;
       engine = plugin.GetNextInstalledEngine(engine)) {
    if (engine->pszDataPath != nullptr && std::string(engine->szType) == kVoiceEngineType) {
      folders.insert(fs::path(engine->pszDataPath).lexically_normal().string());
    }
  }
  return folders;
}

std::vector<fs::path> VoiceFolders(const std::string& voices_dir) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(voices_dir, error)) {
    std::error_code unreadable;
    const std::string name = item.path().filename().string();
    if (item.is_directory(unreadable) && name.starts_with(kVoiceFolderPrefix)) folders.push_back(item.path());
  }
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return folders;
}

}  // namespace

std::vector<VoiceEntry> ListPluginVoices(const PluginFunctions& plugin, const std::string& voices_dir) {
  const std::set<std::string> registered = RegisteredDataFolders(plugin);
  std::vector<VoiceEntry> voices;
  for (const fs::path& folder : VoiceFolders(voices_dir)) {
    VoiceEntry entry;
    if (!ReadDescription(folder, &entry) || entry.name.empty()) continue;
    const fs::path data_folder = (folder / entry.name / kVoiceEngineType).lexically_normal();
    // A second folder declaring a name already taken is not registered
    // under its own data folder, so it drops out here too.
    if (registered.contains(data_folder.string())) voices.push_back(entry);
  }
  return voices;
}

const VoiceEntry* FindVoice(const std::vector<VoiceEntry>& voices, const std::string& name) {
  const auto found = std::find_if(voices.begin(), voices.end(), [&](const VoiceEntry& v) { return v.name == name; });
  return found != voices.end() ? &*found : nullptr;
}

}  // namespace say

#include "voice_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace say {

namespace {

constexpr char kVoiceFolderPrefix[] = "KSN_Lorvane_";

bool ReadVoice(const std::filesystem::path& folder, VoiceEntry* entry) {
  std::ifstream file(folder / "voice_info.json");
  if (!file) return false;
  try {
    const nlohmann::json info = nlohmann::json::parse(file);
    entry->name = info.value("name", std::string());
    entry->language = info.value("language", std::string());
    entry->folder = folder.string();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

std::vector<VoiceEntry> ListVoices(const std::string& voices_dir) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(voices_dir, error)) {
    const std::string name = item.path().filename().string();
    if (item.is_directory(error) && name.rfind(kVoiceFolderPrefix, 0) == 0) folders.push_back(item.path());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<VoiceEntry> voices;
  for (const auto& folder : folders) {
    VoiceEntry entry;
    if (ReadVoice(folder, &entry)) voices.push_back(entry);
  }
  return voices;
}

}  // namespace say

// The voices installed in a voices folder, read the way the plug-in reads
// them: folders named "KSN_Lorvane_*" with a "voice_info.json", in folder-name
// order (so the first one is the plug-in's initial voice).
#pragma once

#include <string>
#include <vector>

namespace say {

struct VoiceEntry {
  std::string name;
  std::string language;
  std::string folder;
};

// Folders that cannot be read are left out.
std::vector<VoiceEntry> ListVoices(const std::string& voices_dir);

}  // namespace say

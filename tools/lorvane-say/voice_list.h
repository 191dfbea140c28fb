// The voices the plug-in accepted from a voices folder.
//
// The plug-in's host functions can only change to a voice by name, silently
// keeping the current one when the name is unknown. But the plug-in
// registers every voice it accepts with the SDK of the same library, under
// the voice's name and with the data folder <voice folder>/<name>/g22; a
// folder it skipped (no or broken "voice_info.json") has no such engine. So
// the SDK's list of installed engines, read after InitializeDLL, is the
// plug-in's own answer.
#pragma once

#include <string>
#include <vector>

#include "plugin.h"

namespace say {

struct VoiceEntry {
  std::string name;      // as the plug-in knows it (ChangeVoice takes it)
  std::string language;  // from the folder's description, for people
  std::string folder;
};

// In folder-name order, the order in which the plug-in discovers them (so
// the first one is its initial voice). The plug-in is initialized.
std::vector<VoiceEntry> ListPluginVoices(const PluginFunctions& plugin, const std::string& voices_dir);

// The voice named `name`, or null.
const VoiceEntry* FindVoice(const std::vector<VoiceEntry>& voices, const std::string& name);

}  // namespace say

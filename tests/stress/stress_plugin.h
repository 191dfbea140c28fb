// The staged plug-in, loaded by path as a host loads it, with a private
// folder for everything it writes and a voices folder of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_exports.h"

namespace lorvane::stress {

using Exports = test::PluginExports;

struct PluginSetup {
  std::filesystem::path stage;         // the add-ons folder whose plug-in is loaded
  std::filesystem::path espeak_stage;  // empty: tone voices only
  std::string device;                  // LORVANE_AUDIO_DEVICE, e.g. "null" or "wav:<path>"
};

struct LoadedPlugin {
  Exports fn;
  std::filesystem::path root;    // private folder: logs, settings, temporary files
  std::filesystem::path voices;  // what InitializeDLL is given
  std::vector<std::string> voice_names;
};

// Points the environment at a new private folder, links the wanted voice
// folders into one voices folder and loads the plug-in; throws
// std::runtime_error saying what failed.
LoadedPlugin LoadPlugin(const PluginSetup& setup);

}  // namespace lorvane::stress

/*
 * Builds a private sandbox around the staged plug-in and loads it. LoadPlugin makes a temporary
 * root with voices and tmp subfolders, mirrors qualifying voice folders from the stage (and the
 * optional eSpeak stage) into voices, collecting their names, then points the process temp folder
 * and environment at the root before opening the plug-in library and resolving its exports.
 */
#include "stress_plugin.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "library_files.h"
#include "platform/dynamic_library.h"
#include "scoped_env.h"
#include "test_system.h"

namespace lorvane::stress {

namespace fs = std::filesystem;
using lorvane::test::PluginFile;

namespace {

// Only directories whose names start with this text are treated as voice folders.
constexpr char kVoiceFolderPrefix[] = "KSN_Lorvane_";

std::string VoiceName(const fs::path& voice_folder) {
  std::ifstream file(voice_folder / "voice_info.json");
  // Parsing with exceptions off turns a missing or malformed voice_info.json into a discarded
  // value instead of a throw.
  const auto info = nlohmann::json::parse(file, nullptr, false);
  // An empty result means no usable name, and the caller skips the folder.
  if (info.is_discarded() || !info.contains("name") || !info["name"].is_string()) return {};
  return info["name"].get<std::string>();
}

// Every voice folder of `stage` becomes a link in `voices`.
void LinkVoices(const fs::path& stage, const fs::path& voices, std::vector<std::string>& names) {
  for (const fs::directory_entry& entry : fs::directory_iterator(stage)) {
    const std::string folder = entry.path().filename().string();
    // rfind from position 0 is a starts-with test on the folder name.
    if (!entry.is_directory() || folder.rfind(kVoiceFolderPrefix, 0) != 0) continue;
    const std::string name = VoiceName(entry.path());
    // A folder without a readable name is neither mirrored nor counted, so it cannot make
    // voice_names non-empty.
    if (name.empty()) continue;
    test::MirrorFolder(fs::absolute(entry.path()), voices / folder);
    names.push_back(name);
  }
}

}  // namespace

LoadedPlugin LoadPlugin(const PluginSetup& setup) {
  LoadedPlugin plugin;
  plugin.root = test::MakeTempFolder("lorvane-stress-");
  plugin.voices = plugin.root / "voices";
  fs::create_directories(plugin.voices);
  fs::create_directories(plugin.root / "tmp");
  LinkVoices(setup.stage, plugin.voices, plugin.voice_names);
  if (!setup.espeak_stage.empty()) LinkVoices(setup.espeak_stage, plugin.voices, plugin.voice_names);
  // Checked only after both stages are scanned, so eSpeak voices alone are enough to pass.
  if (plugin.voice_names.empty()) throw std::runtime_error("no voice folder in " + setup.stage.string());

  // The environment is set before the library is opened, so even code the plug-in runs at load
  // sees these folders.
  test::SetProcessTempFolder((plugin.root / "tmp").string());
  test::SetProcessEnv("LORVANE_LOG_DIR", (plugin.root / "logs").string());
  test::SetProcessEnv("LORVANE_REGISTRY_DIR", (plugin.root / "registry").string());
  test::SetProcessEnv("LORVANE_AUDIO_DEVICE", setup.device);
  test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");

  // The library always comes from setup.stage, even when the voices also come from espeak_stage.
  const fs::path library_path = setup.stage / "KSN_Lorvane" / "bin" / PluginFile();
  void* library = platform::OpenLibrary(library_path.string());
  if (library == nullptr) {
    throw std::runtime_error("cannot load " + library_path.string() + ": " + platform::LastLibraryErrorText());
  }
  // Throws if any export is missing; the library handle is not kept.
  plugin.fn = test::ResolvePluginExports(library);
  // Stays loaded: its unload hook runs at exit, as in any host.
  return plugin;
}

}  // namespace lorvane::stress

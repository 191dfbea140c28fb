/*
 * Loads the plug-in library, resolves its functions, starts it on the voices folder and builds the
 * voice list. Start takes these steps in order, and on any failure it calls Shutdown, which undoes
 * whatever was done. Voices come from KSN_Lorvane_ folders whose voice_info.json has a name and
 * whose data folder matches an engine the plug-in registered. The pitch, speed and volume ranges
 * of each voice are asked of that engine.
 */
#include "plugin_binding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/nx_engine.h"
#include "platform/dynamic_library.h"

namespace sd_lorvane {

namespace {

namespace fs = std::filesystem;

constexpr char kVoiceFolderPrefix[] = "KSN_Lorvane_";
// The engine type under which the plug-in registers the voices it accepts.
constexpr char kVoiceEngineType[] = "g22";

template <typename Function>
bool Resolve(void* library, const char* name, Function* out, std::string* missing) {
  void* address = platform::GetSymbol(library, name);
  if (address == nullptr) {
    *missing = name;
    return false;
  }
  *out = reinterpret_cast<Function>(address);
  return true;
}

bool ResolveAll(void* library, PluginFunctions* f, std::string* missing) {
  const auto resolve = [library, missing](const char* name, auto* out) { return Resolve(library, name, out, missing); };
  // The && chain stops at the first binding that fails; a symbol not found leaves its name in
  // *missing for Start's error text.
  return lorvane::BindLorvaneHostFunctions(f, resolve) &&
         Resolve(library, "NXAPI_GetFirstInstalledEngine", &f->GetFirstInstalledEngine, missing) &&
         Resolve(library, "NXAPI_GetNextInstalledEngine", &f->GetNextInstalledEngine, missing) &&
         Resolve(library, "NXAPI_GetTTSInfo", &f->GetTTSInfo, missing);
}

struct Description {
  std::string name;
  std::string language;
  std::string iso_code;
};

std::optional<Description> ReadDescription(const fs::path& folder) {
  std::ifstream file(folder / "voice_info.json");
  if (!file) return std::nullopt;
  try {
    const nlohmann::json info = nlohmann::json::parse(file);
    const auto text = [&info](const char* key) {
      const auto found = info.find(key);
      // A missing key or a non-string value reads as empty. A folder without a name yields no
      // description, and malformed JSON is caught here rather than thrown.
      return found != info.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    Description description{text("name"), text("language"), text("iso_code")};
    if (description.name.empty()) return std::nullopt;
    return description;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::vector<fs::path> VoiceFolders(const std::string& voices_dir) {
  std::vector<fs::path> folders;
  std::error_code error;
  // A missing or unreadable voices_dir sets error and yields no folders, so Start then fails with
  // no voices listed.
  for (const auto& item : fs::directory_iterator(voices_dir, error)) {
    std::error_code unreadable;
    if (item.is_directory(unreadable) && item.path().filename().string().starts_with(kVoiceFolderPrefix)) {
      folders.push_back(item.path());
    }
  }
  // Sorting by folder name makes the voice order, and which of two folders naming the same voice
  // is kept, independent of the directory's order.
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return folders;
}

std::optional<int> AskEngine(const PluginFunctions& f, ENGINE_INFO* engine, int id) {
  int value = 0;
  // Any nonzero return counts as no answer, so the caller falls back to the plug-in's scale.
  if (f.GetTTSInfo(engine, id, nullptr, &value, sizeof value) != 0) return std::nullopt;
  return value;
}

// The engine's own range and normal; where it does not answer, the plug-in's
// scale and an unchanged 100.
EngineRange RangeOfEngine(const PluginFunctions& f, ENGINE_INFO* engine, Attribute attribute, int lowest_id,
                          int normal_id, int highest_id) {
  const EngineRange scale = PluginScale(attribute);
  // Each bound is asked separately, so an engine that answers only its default still gets the
  // scale's lowest and highest values.
  const EngineRange asked{AskEngine(f, engine, lowest_id).value_or(scale.lowest),
                          AskEngine(f, engine, normal_id).value_or(scale.normal),
                          AskEngine(f, engine, highest_id).value_or(scale.highest)};
  return WithinPluginScale(attribute, asked);
}

// The engines the plug-in registered, by their data folder: a voice folder
// it skipped has none.
std::vector<std::pair<std::string, ENGINE_INFO*>> RegisteredEngines(const PluginFunctions& f) {
  std::vector<std::pair<std::string, ENGINE_INFO*>> engines;
  for (ENGINE_INFO* engine = f.GetFirstInstalledEngine(); engine != nullptr;
       engine = f.GetNextInstalledEngine(engine)) {
    // Only g22 engines with a data path are kept. Their paths are normalized so they compare equal
    // to the folder paths ListVoices builds.
    if (engine->pszDataPath != nullptr && std::string(engine->szType) == kVoiceEngineType) {
      engines.emplace_back(fs::path(engine->pszDataPath).lexically_normal().string(), engine);
    }
  }
  return engines;
}

std::vector<Voice> ListVoices(const PluginFunctions& f, const std::string& voices_dir) {
  const auto engines = RegisteredEngines(f);
  std::vector<Voice> voices;
  for (const fs::path& folder : VoiceFolders(voices_dir)) {
    const std::optional<Description> description = ReadDescription(folder);
    if (!description) continue;
    // Example: folder /opt/lorvane/KSN_Lorvane_x with name x expects an engine registered at
    // /opt/lorvane/KSN_Lorvane_x/x/g22.
    const std::string data_folder = (folder / description->name / kVoiceEngineType).lexically_normal().string();
    const auto engine = std::find_if(engines.begin(), engines.end(),
                                     [&](const auto& registered) { return registered.first == data_folder; });
    // A folder with no registered engine is skipped, as is a later folder naming a voice already
    // listed, so the first one in sorted order wins.
    if (engine == engines.end() || FindVoiceByName(voices, description->name) != nullptr) continue;
    Voice voice;
    voice.name = description->name;
    voice.language = !description->iso_code.empty() ? description->iso_code : description->language;
    voice.pitch = RangeOfEngine(f, engine->second, Attribute::kPitch, NX_TTSINFO_PITCH_MIN, NX_TTSINFO_PITCH_DEFAULT,
                                NX_TTSINFO_PITCH_MAX);
    voice.speed = RangeOfEngine(f, engine->second, Attribute::kSpeed, NX_TTSINFO_SPEED_MIN, NX_TTSINFO_SPEED_DEFAULT,
                                NX_TTSINFO_SPEED_MAX);
    voice.volume = RangeOfEngine(f, engine->second, Attribute::kVolume, NX_TTSINFO_VOLUME_MIN,
                                 NX_TTSINFO_VOLUME_DEFAULT, NX_TTSINFO_VOLUME_MAX);
    voices.push_back(std::move(voice));
  }
  return voices;
}

fs::path StageDir() {
  std::error_code error;
  // The stage folder sits beside the program's own folder: /x/bin/sd_lorvane gives /x/stage.
  const fs::path program = fs::canonical("/proc/self/exe", error);
  return program.parent_path().parent_path() / "stage";
}

}  // namespace

Plugin::~Plugin() { Shutdown(); }

bool Plugin::Start(const std::string& library_path, const std::string& voices_dir, IndexCallback callback,
                   std::string* error) {
  library_ = platform::OpenLibrary(library_path);
  if (library_ == nullptr) {
    *error = "cannot load the plug-in " + library_path + ": " + platform::LastLibraryErrorText();
    return false;
  }
  std::string missing;
  if (!ResolveAll(library_, &functions_, &missing)) {
    *error = "the plug-in " + library_path + " does not export " + missing;
    Shutdown();
    return false;
  }
  functions_.SetCallback(callback);
  // The callback is in place before the plug-in starts; on failure it is cleared again before the
  // library closes.
  const int result = functions_.InitializeDLL(voices_dir.c_str());
  if (result != 0) {
    *error = "the plug-in did not start on " + voices_dir + " (InitializeDLL returned " + std::to_string(result) + ")";
    functions_.SetCallback(nullptr);
    Shutdown();
    return false;
  }
  // Set before the voices are listed, so that the Shutdown on an empty list also terminates the
  // plug-in.
  initialized_ = true;
  voices_ = ListVoices(functions_, voices_dir);
  if (voices_.empty()) {
    *error = "the plug-in lists no voice in " + voices_dir;
    Shutdown();
    return false;
  }
  return true;
}

void Plugin::Shutdown() {
  if (initialized_) {
    // The order matters: speech stops and the callback is cleared before TerminateDLL, and the
    // library closes only afterwards, since the functions were resolved from it.
    functions_.Stop();
    functions_.SetCallback(nullptr);
    functions_.TerminateDLL();
    initialized_ = false;
  }
  if (library_ != nullptr) {
    platform::CloseLibrary(library_);
    library_ = nullptr;
  }
  functions_ = PluginFunctions{};
  voices_.clear();
}

std::string DefaultPluginPath() { return (StageDir() / "KSN_Lorvane" / "bin" / "libKSN_Lorvane.so").string(); }

std::string DefaultVoicesDir() { return StageDir().string(); }

}  // namespace sd_lorvane

#include "plugin_host.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../support/library_files.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"

namespace lorvane::e2e {

namespace fs = std::filesystem;
using lorvane::test::PluginFile;

namespace {

// The test stage without its lexicon folder: initialization must not need
// one. The German tone voice speaks at 11025 Hz here, so that which voice
// spoke can be told from the audio.
void CopyStage(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  fs::remove_all(to / "KSN_Lorvane" / "bin" / "lex");
  std::ofstream(to / "KSN_Lorvane_tone-de" / "tone-de" / "g22" / "tone.ini") << "rate=11025\n";
}

Plugin* g_loaded = nullptr;

// Removes the process's temporary folder after the last test. The plug-in
// stays loaded until exit; what it still writes goes to unlinked files.
class CleanupEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    if (g_loaded == nullptr) return;
    std::error_code ignored;
    fs::remove_all(g_loaded->root, ignored);
  }
};

[[maybe_unused]] testing::Environment* const g_cleanup = testing::AddGlobalTestEnvironment(new CleanupEnvironment);

Plugin* LoadOnce() {
  const fs::path test_stage = LORVANE_E2E_STAGE;
  auto* plugin = new Plugin;
  plugin->root = test::MakeTempFolder("lorvane-e2e-");
  plugin->stage = plugin->root / "stage";
  plugin->plugin_dir = plugin->stage / "KSN_Lorvane" / "bin";
  plugin->log_dir = plugin->root / "logs";
  plugin->device_wav = plugin->root / "device.wav";
  CopyStage(test_stage, plugin->stage);
  fs::create_directories(plugin->root / "tmp");
  test::SetProcessTempFolder((plugin->root / "tmp").string());
  test::SetProcessEnv("LORVANE_LOG_DIR", plugin->log_dir.string());
  test::SetProcessEnv("LORVANE_REGISTRY_DIR", (plugin->root / "registry").string());
  test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "wav:" + plugin->device_wav.string());
  test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");
  void* library = platform::OpenLibrary((plugin->plugin_dir / PluginFile()).string());
  if (library == nullptr) throw std::runtime_error("cannot load the plug-in: " + platform::LastLibraryErrorText());
  plugin->fn = test::ResolvePluginExports(library);
  g_loaded = plugin;
  // The library stays loaded: its unload hook runs at process exit, which is
  // part of what these tests exercise.
  return plugin;
}

}  // namespace

void IndexLog::Add(int index) {
  {
    std::lock_guard lock(mutex_);
    values_.push_back(index);
  }
  changed_.notify_all();
}

std::vector<int> IndexLog::Values() {
  std::lock_guard lock(mutex_);
  return values_;
}

void IndexLog::Clear() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

bool IndexLog::WaitFor(int value, int count, int timeout_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    int seen = 0;
    for (int v : values_) seen += v == value ? 1 : 0;
    return seen >= count;
  });
}

Plugin& LoadedPlugin() {
  static Plugin* plugin = LoadOnce();
  return *plugin;
}

IndexLog& Indexes() {
  static auto* log = new IndexLog;
  return *log;
}

void RecordIndex(int index) { Indexes().Add(index); }

std::string ReadLogFile() {
  for (const auto& entry : fs::directory_iterator(LoadedPlugin().log_dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("KSN_Lorvane_", 0) == 0 && entry.path().extension() == ".log") {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
    }
  }
  return {};
}

long WavSamples(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size < 44) return 0;
  return static_cast<long>((size - 44) / 2);
}

}  // namespace lorvane::e2e

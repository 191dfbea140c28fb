// lorvane-say: speaks text through the plug-in, the way an application does.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "options.h"
#include "plugin.h"
#include "process_io.h"
#include "speak.h"
#include "voice_list.h"

namespace {

// Terminates the plug-in on every way out of a run, a failed start
// included: the plug-in may hold what it made before it failed.
class TerminateOnExit {
 public:
  explicit TerminateOnExit(const say::PluginFunctions& plugin) : plugin_(plugin) {}
  ~TerminateOnExit() { plugin_.TerminateDLL(); }
  TerminateOnExit(const TerminateOnExit&) = delete;
  TerminateOnExit& operator=(const TerminateOnExit&) = delete;

 private:
  const say::PluginFunctions& plugin_;
};

int PrintVoices(const std::vector<say::VoiceEntry>& voices) {
  for (const auto& voice : voices) {
    std::printf("%s\t%s\t%s\n", voice.name.c_str(), voice.language.c_str(), voice.folder.c_str());
  }
  return say::kExitOk;
}

int SpeakText(const say::PluginFunctions& plugin, const say::Options& options,
              const std::vector<say::VoiceEntry>& voices) {
  // Without --voice: the plug-in's initial voice, the first in folder order.
  const std::string voice = !options.voice.empty() ? options.voice : voices.front().name;
  if (say::FindVoice(voices, voice) == nullptr) {
    std::fprintf(stderr, "lorvane-say: no voice named '%s' in %s (see --list-voices)\n", voice.c_str(),
                 options.voices_dir.c_str());
    return say::kExitUsage;
  }
  if (options.phonemes) return say::PrintPhonemes(plugin, options, voice);
  if (options.out_file.empty()) return say::SpeakOnDevice(plugin, options, voice);
  if (options.out_file == "-") return say::SpeakToStandardOutput(plugin, options, voice);
  return say::SpeakToFile(plugin, options, voice);
}

int Run(const say::Options& options) {
  // The plug-in's log would otherwise share the terminal with the marks;
  // it still goes to its file. A user's own setting wins.
  say::SetEnvironmentDefault("LORVANE_LOG_CONSOLE", "0");
  say::Plugin library(options.plugin_path);
  const say::PluginFunctions& plugin = library.fn();
  say::InstallIndexCallback(plugin);
  const int started = plugin.InitializeDLL(options.voices_dir.c_str());
  TerminateOnExit terminate(plugin);
  if (started != 0) {
    std::fprintf(stderr,
                 "lorvane-say: the plug-in could not start with the voices in %s (code %d); "
                 "its log file in the temporary folder says why\n",
                 options.voices_dir.c_str(), started);
    return say::kExitPlugin;
  }
  const std::vector<say::VoiceEntry> voices = say::ListPluginVoices(plugin, options.voices_dir);
  if (voices.empty()) {
    std::fprintf(stderr, "lorvane-say: the plug-in took no voice from %s\n", options.voices_dir.c_str());
    return say::kExitPlugin;
  }
  return options.list_voices ? PrintVoices(voices) : SpeakText(plugin, options, voices);
}

}  // namespace

int main(int argc, char** argv) {
  say::Options options;
  std::string error;
  if (!say::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "lorvane-say: %s\n", error.c_str());
    say::PrintUsage();
    return say::kExitUsage;
  }
  if (options.help) {
    say::PrintUsage();
    return say::kExitOk;
  }
  if (options.voices_dir.empty()) options.voices_dir = say::DefaultVoicesDir();
  if (options.plugin_path.empty()) options.plugin_path = say::DefaultPluginPath();
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lorvane-say: %s\n", e.what());
    return say::kExitPlugin;
  }
}

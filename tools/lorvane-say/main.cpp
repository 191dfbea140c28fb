// lorvane-say: speaks text through the plug-in, the way an application does.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "options.h"
#include "plugin.h"
#include "speak.h"
#include "voice_list.h"

namespace {

int ListVoices(const std::string& voices_dir) {
  const auto voices = say::ListVoices(voices_dir);
  if (voices.empty()) {
    std::fprintf(stderr, "lorvane-say: no voice is installed in %s\n", voices_dir.c_str());
    return say::kExitPlugin;
  }
  for (const auto& voice : voices) {
    std::printf("%s\t%s\t%s\n", voice.name.c_str(), voice.language.c_str(), voice.folder.c_str());
  }
  return say::kExitOk;
}

bool VoiceIsInstalled(const std::vector<say::VoiceEntry>& voices, const std::string& name) {
  for (const auto& voice : voices) {
    if (voice.name == name) return true;
  }
  return false;
}

int Speak(const say::Options& options) {
  const auto voices = say::ListVoices(options.voices_dir);
  if (!options.voice.empty() && !VoiceIsInstalled(voices, options.voice)) {
    std::fprintf(stderr, "lorvane-say: no voice named '%s' in %s (see --list-voices)\n",
                 options.voice.c_str(), options.voices_dir.c_str());
    return say::kExitUsage;
  }
  // The plug-in's log would otherwise share the terminal with the marks;
  // it still goes to its file. A user's own setting wins.
  setenv("LORVANE_LOG_CONSOLE", "0", 0);
  say::Plugin plugin(options.plugin_path);
  const say::PluginFunctions& fn = plugin.fn();
  say::InstallIndexCallback(fn);
  if (const int code = fn.InitializeDLL(options.voices_dir.c_str()); code != 0) {
    std::fprintf(stderr,
                 "lorvane-say: the plug-in could not start with the voices in %s (code %d); "
                 "its log file in the temporary folder says why\n",
                 options.voices_dir.c_str(), code);
    fn.TerminateDLL();
    return say::kExitPlugin;
  }
  int result;
  if (options.out_file.empty()) {
    result = say::SpeakOnDevice(fn, options);
  } else {
    if (options.voice.empty() && voices.empty()) {
      fn.TerminateDLL();
      std::fprintf(stderr, "lorvane-say: no voice is installed in %s\n", options.voices_dir.c_str());
      return say::kExitPlugin;
    }
    // The plug-in starts with the first voice in folder order; so does the file.
    const std::string voice = !options.voice.empty() ? options.voice : voices.front().name;
    result = say::SpeakToFile(fn, options, voice);
  }
  fn.TerminateDLL();
  return result;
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
  if (options.list_voices) return ListVoices(options.voices_dir);
  try {
    return Speak(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lorvane-say: %s\n", e.what());
    return say::kExitPlugin;
  }
}

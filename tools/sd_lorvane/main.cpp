// sd_lorvane: a speech-dispatcher output module that speaks through the
// Lorvane plug-in.
//
// speech-dispatcher starts it with the path of its configuration file,
// writes protocol commands to its standard input and reads replies and
// events from its standard output; standard error goes to the module's log.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "command_loop.h"
#include "module_log.h"

namespace {

using namespace sd_lorvane;

// The session the plug-in's callback reaches; set while the plug-in runs.
std::atomic<SpeechSession*> g_session{nullptr};

void OnPluginIndex(int index) {
  try {
    if (SpeechSession* session = g_session.load()) session->OnIndex(index);
  } catch (...) {
    // Nothing may travel back into the plug-in's callback thread.
  }
}

// The user's own module configuration folder, where install-speechd puts
// lorvane.conf: the server names a file in its configuration folder, which
// is the system's while the user has no speechd.conf.
std::string UserConfigFile() {
  const char* config_home = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string base;
  if (config_home != nullptr && config_home[0] != '\0') {
    base = config_home;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/speech-dispatcher/modules/lorvane.conf";
}

ModuleConfig LoadConfig(int argc, char** argv) {
  ModuleConfig config;
  std::string path = argc >= 2 ? argv[1] : "";
  std::ifstream file(path);
  if (!file) {
    const std::string fallback = UserConfigFile();
    if (!path.empty()) Log(LogLevel::kInfo, "cannot read the configuration file " + path);
    path = fallback;
    file.open(path);
  }
  if (!file) {
    Log(LogLevel::kInfo, "no configuration file, using the defaults");
    return config;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<std::string> problems;
  ParseModuleConfig(text.str(), &config, &problems);
  for (const std::string& problem : problems) Log(LogLevel::kWarning, path + ": " + problem);
  return config;
}

// The protocol keeps standard output to itself: anything a library prints
// goes to the log instead.
int TakeProtocolOutput() {
  const int protocol = dup(STDOUT_FILENO);
  if (protocol >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  return protocol;
}

int Run(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const int protocol_fd = TakeProtocolOutput();
  if (protocol_fd < 0) {
    Log(LogLevel::kError, "cannot take standard output for the protocol");
    return 1;
  }
  EventWriter writer(protocol_fd);
  const ModuleConfig config = LoadConfig(argc, argv);
  LineReader reader(STDIN_FILENO, config.max_line_bytes);

  std::string line;
  if (reader.Read(&line, -1) != ReadStatus::kLine || ParseCommandLine(line).command != Command::kInit) {
    Log(LogLevel::kError, "the server did not start with INIT");
    return 3;
  }
  if (!config.audio_device.empty()) setenv("LORVANE_AUDIO_DEVICE", config.audio_device.c_str(), 1);
  const std::string plugin_path = config.plugin_path.empty() ? DefaultPluginPath() : config.plugin_path;
  const std::string voices_dir = config.voices_dir.empty() ? DefaultVoicesDir() : config.voices_dir;

  Plugin plugin;
  std::string error;
  if (!plugin.Start(plugin_path, voices_dir, &OnPluginIndex, &error)) {
    Log(LogLevel::kError, error);
    writer.Send(Reply(399, "ERR CANT INIT MODULE", error));
    return 1;
  }
  SpeechSession session(plugin.fn(), plugin.voices(), writer);
  g_session = &session;
  writer.Send(Reply(299, "OK LOADED SUCCESSFULLY",
                    "Lorvane with " + std::to_string(plugin.voices().size()) + " voices from " + voices_dir));
  const int result = RunCommandLoop(ModuleParts{reader, writer, session, plugin, config});
  session.StopAndWait(std::chrono::seconds(3));
  // TerminateDLL waits for the plug-in's callback thread; only then may the
  // session go.
  plugin.Shutdown();
  g_session = nullptr;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    Log(LogLevel::kError, std::string("stopped by an error: ") + e.what());
    return 1;
  }
}

// The module's configuration file (speech-dispatcher passes its path as the
// module's first argument), in the server's own format: one "Name value"
// a line, the value optionally in double quotes, "#" starting a comment.
//
//   LorvaneAudioDevice "wav:/tmp/speech.wav"   where the plug-in plays
//   LorvanePlugin "/opt/lorvane/KSN_Lorvane/bin/libKSN_Lorvane.so"
//   LorvaneVoices "/opt/lorvane"               the folder of KSN_Lorvane_* voices
//   LorvaneDataTimeout 5000                    ms a message may take to arrive whole
//   LorvaneMaxLine 262144                      bytes of one protocol line
//   LorvaneMaxMessage 1048576                  bytes of one message
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sd_lorvane {

struct ModuleConfig {
  std::string audio_device;  // empty: the plug-in's default (ALSA)
  std::string plugin_path;   // empty: the staged plug-in beside this program
  std::string voices_dir;    // empty: the staged add-ons folder
  int data_timeout_ms = 5000;
  std::size_t max_line_bytes = 256 * 1024;
  std::size_t max_message_bytes = 1024 * 1024;
};

// Reads `text` into `config`; each line it cannot take is described in
// `problems` ("line 3: ...") and skipped.
void ParseModuleConfig(const std::string& text, ModuleConfig* config, std::vector<std::string>* problems);

}  // namespace sd_lorvane

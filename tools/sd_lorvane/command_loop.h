// The module's command loop: one protocol command at a time from the server,
// each answered before the next is read.
#pragma once

#include "event_writer.h"
#include "module_config.h"
#include "plugin_binding.h"
#include "protocol_reader.h"
#include "speech_session.h"

namespace sd_lorvane {

struct ModuleParts {
  LineReader& reader;
  EventWriter& writer;
  SpeechSession& session;
  const Plugin& plugin;
  const ModuleConfig& config;
};

// Runs until QUIT (0), the end of input (0) or a broken output (2).
int RunCommandLoop(ModuleParts parts);

}  // namespace sd_lorvane

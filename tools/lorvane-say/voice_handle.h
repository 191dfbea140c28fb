// This program's own SDK voice handle for the paths that do not go through
// the plug-in's host functions (file and standard output): the voice bound
// and the requested attributes set, released through the SDK on every way
// out.
#pragma once

#include <memory>
#include <string>

#include "options.h"
#include "plugin.h"

namespace say {

struct HandleRelease {
  const PluginFunctions* plugin;
  void operator()(VOICE_INFO* handle) const { plugin->ReleaseHandle(handle); }
};
using VoiceHandle = std::unique_ptr<VOICE_INFO, HandleRelease>;

// Prints the failed step with the handle's last error to standard error.
void ReportFailure(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code);

// ReportFailure, then kExitPlugin.
int FailStep(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code);

// A handle bound to `voice` (its engine in *engine) with the attributes of
// `options` applied. Returns kExitOk, or the exit code after printing why.
int OpenVoiceHandle(const PluginFunctions& plugin, const Options& options, const std::string& voice,
                    VoiceHandle* handle, ENGINE_INFO** engine);

}  // namespace say

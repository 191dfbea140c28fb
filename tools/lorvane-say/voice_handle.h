// This program's own SDK voice handle for what the plug-in's host functions
// cannot do (file and standard output, a user dictionary): the voice bound,
// the requested attributes set and the dictionary attached, all released
// through the SDK on every way out.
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

struct DictionaryRelease {
  const PluginFunctions* plugin;
  void operator()(USER_DICT_INFO* dictionary) const { plugin->ReleaseUserDictHandle(dictionary); }
};
using DictionaryHandle = std::unique_ptr<USER_DICT_INFO, DictionaryRelease>;

// The handle goes first: it gives back what it loaded of the dictionary.
struct OwnVoice {
  DictionaryHandle dictionary;
  VoiceHandle handle;
  VOICE_INFO* get() const { return handle.get(); }
};

// Prints the failed step with the handle's last error to standard error.
void ReportFailure(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code);

// ReportFailure, then kExitPlugin.
int FailStep(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code);

// A handle bound to `voice` (its engine in *engine) with the attributes,
// effect and dictionary of `options`. Returns kExitOk, or the exit code
// after printing why.
int OpenVoiceHandle(const PluginFunctions& plugin, const Options& options, const std::string& voice,
                    OwnVoice* own, ENGINE_INFO** engine);

}  // namespace say

// The plug-in, loaded by path as any host loads it, and the voices it
// accepted.
//
// Speech goes through the plug-in's ten host functions alone. What those do
// not tell (which voices the plug-in registered, and the normal and range
// of each voice's rate, pitch and volume) is asked of the SDK that the same
// library exports.
#pragma once

#include <string>
#include <vector>

#include "lorvane_host_functions.h"
#include "nxapi/nxapi.h"
#include "voice_choice.h"

namespace sd_lorvane {

// The ten host functions, then what is asked of the SDK.
struct PluginFunctions : lorvane::LorvaneHostFunctions {
  ENGINE_INFO* (*GetFirstInstalledEngine)() = nullptr;
  ENGINE_INFO* (*GetNextInstalledEngine)(const ENGINE_INFO*) = nullptr;
  int (*GetTTSInfo)(ENGINE_INFO*, int, const char*, int*, int) = nullptr;
};

class Plugin {
 public:
  Plugin() = default;
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Loads the library, resolves its functions, initializes it on
  // `voices_dir` and lists its voices. False with `*error` set on failure;
  // the plug-in is then unloaded again.
  bool Start(const std::string& library_path, const std::string& voices_dir, IndexCallback callback,
             std::string* error);
  // Terminates and unloads; nothing when not started.
  void Shutdown();

  const PluginFunctions& fn() const { return functions_; }
  const std::vector<Voice>& voices() const { return voices_; }

 private:
  void* library_ = nullptr;
  bool initialized_ = false;
  PluginFunctions functions_;
  std::vector<Voice> voices_;
};

// The plug-in and its add-ons folder staged beside this program
// (build/bin/sd_lorvane next to build/stage).
std::string DefaultPluginPath();
std::string DefaultVoicesDir();

}  // namespace sd_lorvane

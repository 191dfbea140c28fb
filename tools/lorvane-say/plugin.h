// The plug-in library, loaded by path as a host application loads it, with
// its ten host functions and the few SDK functions of the same library that
// they do not cover: the voices the plug-in registered, what their engines
// can do, file output, and the pull API for standard output.
#pragma once

#include <string>

#include "lorvane_host_functions.h"
#include "nxapi/nxapi.h"

namespace say {

// The engine type under which the plug-in registers each voice it accepts.
inline constexpr char kVoiceEngineType[] = "g22";

// The ten host functions, then the SDK functions of the same library.
struct PluginFunctions : lorvane::LorvaneHostFunctions {
  VOICE_INFO* (*CreateHandle)() = nullptr;
  void (*ReleaseHandle)(VOICE_INFO*) = nullptr;
  ENGINE_INFO* (*GetEngine)(const char*, const char*) = nullptr;
  ENGINE_INFO* (*GetFirstInstalledEngine)() = nullptr;
  ENGINE_INFO* (*GetNextInstalledEngine)(const ENGINE_INFO*) = nullptr;
  int (*GetTTSInfo)(ENGINE_INFO*, int, const char*, int*, int) = nullptr;
  int (*SetEngineHandle)(VOICE_INFO*, ENGINE_INFO*) = nullptr;
  int (*SetAttr)(VOICE_INFO*, int, int) = nullptr;
  int (*GetAttr)(VOICE_INFO*, int, int*) = nullptr;
  int (*SetEffect)(VOICE_INFO*, int) = nullptr;
  int (*SetOutputFile)(VOICE_INFO*, const char*, int) = nullptr;
  int (*TextToFile)(VOICE_INFO*, const char*, int, int) = nullptr;
  ERROR_INFO* (*GetLastErrorInfo)(VOICE_INFO*) = nullptr;
  int (*TextToPhoneme)(VOICE_INFO*, const char*, int, int, int, int*, char**, int) = nullptr;

  // Standard output: the pull API.
  int (*SetOutputBuffer)(VOICE_INFO*, int) = nullptr;
  int (*SetOutputSampling)(VOICE_INFO*, int) = nullptr;
  int (*BufferOpen)(VOICE_INFO*, const char*, int, int, int) = nullptr;
  int (*GetBuffer_Sync)(VOICE_INFO*, void**, SYNC_HISTORY**) = nullptr;
  void (*FreeBuffer)(void*) = nullptr;
  int (*BufferClose)(VOICE_INFO*) = nullptr;
  int (*GetMarkCount)(VOICE_INFO*) = nullptr;
  int (*GetMarkInfo)(VOICE_INFO*, int, MARK_INFO*) = nullptr;
  // A user dictionary on this program's own handle, spoken on the device.
  USER_DICT_INFO* (*CreateUserDictHandle)(const char*) = nullptr;
  void (*ReleaseUserDictHandle)(USER_DICT_INFO*) = nullptr;
  int (*SetUserDictHandle)(VOICE_INFO*, USER_DICT_INFO*) = nullptr;
  int (*SetOutputAudio)(VOICE_INFO*, NXAPI_AUDIO_FORMAT) = nullptr;
  int (*SetEvent)(VOICE_INFO*, NXAPI_EVENT_CALLBACK, int) = nullptr;
  int (*SpeakOn)(VOICE_INFO*, const char*, int, int) = nullptr;
  int (*StopOn)(VOICE_INFO*) = nullptr;
};

class Plugin {
 public:
  // Loads the library and resolves every function; throws std::runtime_error
  // naming what is missing.
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const PluginFunctions& fn() const { return functions_; }

 private:
  void* library_ = nullptr;
  PluginFunctions functions_;
};

// The staged plug-in and add-ons folder, found from where this program lies
// (build/bin/lorvane-say next to build/stage).
std::string DefaultPluginPath();
std::string DefaultVoicesDir();

}  // namespace say

// This program's own SDK voice handle, for what the plug-in's host functions
// cannot do (file output, a user dictionary): bound to a voice, with the
// requested attributes and dictionary, and released on every way out.
#pragma once

#include <string>

#include "attribute_scale.h"
#include "options.h"
#include "plugin.h"

namespace say {

class SdkVoice {
 public:
  explicit SdkVoice(const PluginFunctions& plugin) : plugin_(plugin) {}
  ~SdkVoice();
  SdkVoice(const SdkVoice&) = delete;
  SdkVoice& operator=(const SdkVoice&) = delete;

  // Creates the handle, binds `voice`, applies the options' attributes and
  // attaches options.dict_file when given. An exit code; failures are
  // printed.
  int Prepare(const Options& options, const std::string& voice);

  VOICE_INFO* handle() const { return handle_; }

  // Prints that `step` failed with `code` and the handle's last error;
  // returns the exit code for it.
  int Fail(const char* step, int code) const;

 private:
  int ApplyAttribute(ENGINE_INFO* engine, const std::string& voice, const AttributeRequest& request) const;
  int AttachDictionary(const std::string& path);

  const PluginFunctions& plugin_;
  VOICE_INFO* handle_ = nullptr;
  USER_DICT_INFO* dictionary_ = nullptr;
};

}  // namespace say

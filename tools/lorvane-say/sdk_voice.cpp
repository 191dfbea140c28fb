#include "sdk_voice.h"

#include <cstdio>
#include <optional>

#include "attribute_scale.h"
#include "speak.h"
#include "voice_attributes.h"

namespace say {

SdkVoice::~SdkVoice() {
  // The handle first: it gives back what it loaded of the dictionary.
  if (handle_ != nullptr) plugin_.ReleaseHandle(handle_);
  if (dictionary_ != nullptr) plugin_.ReleaseUserDictHandle(dictionary_);
}

int SdkVoice::Fail(const char* step, int code) const {
  const ERROR_INFO* error = plugin_.GetLastErrorInfo(handle_);
  std::fprintf(stderr, "lorvane-say: %s failed (code %d%s%s)\n", step, code, error != nullptr ? ", " : "",
               error != nullptr ? error->szErrorMessage : "");
  return kExitPlugin;
}

int SdkVoice::Prepare(const Options& options, const std::string& voice) {
  ENGINE_INFO* engine = plugin_.GetEngine(voice.c_str(), kVoiceEngineType);
  if (engine == nullptr) {
    std::fprintf(stderr, "lorvane-say: the voice '%s' is not installed\n", voice.c_str());
    return kExitUsage;
  }
  handle_ = plugin_.CreateHandle();
  if (handle_ == nullptr) {
    std::fprintf(stderr, "lorvane-say: no voice handle could be created\n");
    return kExitPlugin;
  }
  if (int code = plugin_.SetEngineHandle(handle_, engine); code != 0) return Fail("binding the voice", code);
  for (const AttributeRequest& request : RequestedAttributes(options)) {
    if (const int result = ApplyAttribute(engine, voice, request); result != kExitOk) return result;
  }
  return options.dict_file.empty() ? kExitOk : AttachDictionary(options.dict_file);
}

// Sets one attribute, in engine values, from the normal value the handle
// reads before any change.
int SdkVoice::ApplyAttribute(ENGINE_INFO* engine, const std::string& voice, const AttributeRequest& request) const {
  const int flag = static_cast<int>(request.attribute);
  int normal = 0;
  if (const int code = plugin_.GetAttr(handle_, flag, &normal); code != 0) return Fail("reading an attribute", code);
  const std::optional<int> value =
      ResolveRequest(request, SpanOfVoice(plugin_, engine, request.attribute, normal), voice);
  if (!value) return kExitUsage;
  if (*value == normal) return kExitOk;
  if (const int code = plugin_.SetAttr(handle_, flag, *value); code != 0) return Fail("setting an attribute", code);
  return kExitOk;
}

// The dictionary is read by the voice's engine when the request starts; a
// file it cannot take fails the request with the engine's code.
int SdkVoice::AttachDictionary(const std::string& path) {
  dictionary_ = plugin_.CreateUserDictHandle(path.c_str());
  if (dictionary_ == nullptr) {
    std::fprintf(stderr, "lorvane-say: the dictionary %s cannot be used (it must exist and be writable)\n",
                 path.c_str());
    return kExitUsage;
  }
  if (int code = plugin_.SetUserDictHandle(handle_, dictionary_); code != 0)
    return Fail("attaching the dictionary", code);
  return kExitOk;
}

}  // namespace say

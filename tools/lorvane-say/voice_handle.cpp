/*
 * Builds this program's SDK voice handle for one request and reports SDK failures in one format.
 * OpenVoiceHandle finds the voice's engine, creates the handle inside OwnVoice and binds the
 * engine. It then applies each requested attribute, the effect and the dictionary in that order,
 * stopping at the first failure with an exit code. The handle and the dictionary sit in
 * unique_ptrs with SDK release functors, so an early return leaves nothing to free by hand.
 */
#include "voice_handle.h"

#include <cstdio>
#include <optional>

#include "attribute_scale.h"
#include "speak.h"
#include "voice_attributes.h"

namespace say {

namespace {

// Sets one attribute on this program's own voice handle, in engine values,
// from the normal value the handle reads before any change.
int ApplyAttribute(const PluginFunctions& plugin, VOICE_INFO* handle, ENGINE_INFO* engine, const std::string& voice,
                   const AttributeRequest& request) {
  // The attribute's enum value is passed unchanged as the SDK's attribute flag.
  const int flag = static_cast<int>(request.attribute);
  int normal = 0;
  // The value is read from the fresh handle before anything is set, so it serves as the voice's
  // normal for the span.
  if (const int code = plugin.GetAttr(handle, flag, &normal); code != 0) {
    ReportFailure(plugin, handle, "reading an attribute", code);
    return kExitPlugin;
  }
  const std::optional<int> value =
      ResolveRequest(request, SpanOfVoice(plugin, engine, request.attribute, normal), voice);
  // ResolveRequest has already printed the valid range.
  if (!value) return kExitUsage;
  // A request that resolves to the current value makes no SDK call.
  if (*value == normal) return kExitOk;
  if (const int code = plugin.SetAttr(handle, flag, *value); code != 0) {
    ReportFailure(plugin, handle, "setting an attribute", code);
    return kExitPlugin;
  }
  return kExitOk;
}

// The dictionary is read by the voice's engine when the request starts; a
// file it cannot take fails the request with the engine's code.
int AttachDictionary(const PluginFunctions& plugin, const std::string& path, OwnVoice* own) {
  // A null result is stored as well. unique_ptr never calls its deleter on null, so
  // DictionaryRelease runs only for a real handle.
  own->dictionary = DictionaryHandle(plugin.CreateUserDictHandle(path.c_str()), DictionaryRelease{&plugin});
  if (own->dictionary == nullptr) {
    std::fprintf(stderr, "lorvane-say: the dictionary %s cannot be used (it must exist and be writable)\n",
                 path.c_str());
    return kExitUsage;
  }
  // On failure the dictionary stays in own and is released with it.
  if (int code = plugin.SetUserDictHandle(own->get(), own->dictionary.get()); code != 0) {
    return FailStep(plugin, own->get(), "attaching the dictionary", code);
  }
  return kExitOk;
}

}  // namespace

void ReportFailure(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code) {
  const ERROR_INFO* error = plugin.GetLastErrorInfo(handle);
  // The handle's error text is appended only when the SDK returns an error record.
  std::fprintf(stderr, "lorvane-say: %s failed (code %d%s%s)\n", step, code, error != nullptr ? ", " : "",
               error != nullptr ? error->szErrorMessage : "");
}

int FailStep(const PluginFunctions& plugin, VOICE_INFO* handle, const char* step, int code) {
  ReportFailure(plugin, handle, step, code);
  return kExitPlugin;
}

int OpenVoiceHandle(const PluginFunctions& plugin, const Options& options, const std::string& voice,
                    OwnVoice* own, ENGINE_INFO** engine) {
  VoiceHandle* handle = &own->handle;
  *engine = plugin.GetEngine(voice.c_str(), kVoiceEngineType);
  if (*engine == nullptr) {
    std::fprintf(stderr, "lorvane-say: the voice '%s' is not installed\n", voice.c_str());
    return kExitUsage;
  }
  *handle = VoiceHandle(plugin.CreateHandle(), HandleRelease{&plugin});
  if (*handle == nullptr) {
    std::fprintf(stderr, "lorvane-say: no voice handle could be created\n");
    return kExitPlugin;
  }
  if (int code = plugin.SetEngineHandle(handle->get(), *engine); code != 0) {
    return FailStep(plugin, handle->get(), "binding the voice", code);
  }
  // Attributes are applied in the order RequestedAttributes gives. The first failure ends the open
  // and leaves the later ones unset.
  for (const AttributeRequest& request : RequestedAttributes(options)) {
    if (const int result = ApplyAttribute(plugin, handle->get(), *engine, voice, request); result != kExitOk) {
      return result;
    }
  }
  if (options.effect) {
    if (int code = plugin.SetEffect(handle->get(), *options.effect); code != 0) {
      return FailStep(plugin, handle->get(), "choosing the effect", code);
    }
  }
  // An empty dictionary path means no dictionary is attached.
  return options.dict_file.empty() ? kExitOk : AttachDictionary(plugin, options.dict_file, own);
}

}  // namespace say

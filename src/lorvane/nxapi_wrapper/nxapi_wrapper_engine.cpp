// SDK start-up and the engine records.
#include "log/log.h"
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "nxapi_wrapper/nxapi_wrapper_checks.h"

namespace nxapi_wrapper {

using detail::ThrowIfNull;
using detail::ThrowUnlessZero;

void Init(const std::string& working_dir) {
  LV_TRACE("nxapi_wrapper::Init: working_dir='{}'", working_dir);
  const int result = NXAPI_Init(working_dir.c_str());
  // A positive result is the mask of companion modules that could not be
  // linked: the SDK is initialized and speaks without them (an absent effect
  // library only disables voice effects), so that is no failure.
  if (result > 0) {
    LV_WARN("nxapi_wrapper::Init: companion modules missing, mask 0x{:x}", result);
  } else {
    ThrowUnlessZero("NXAPI_Init", result);
  }
  LV_TRACE("nxapi_wrapper::Init completed");
}

void Exit() { NXAPI_Exit(); }

ENGINE_INFO* AddNewEngineInfo(const std::string& speaker, const std::string& type,
                              int speaker_id, const std::string& data_path,
                              const std::string& lang_code, const std::string& gender,
                              int code_page, const std::string& iso_code,
                              const std::string& vendor, int sampling_rate) {
  return ThrowIfNull("NXAPI_AddNewEngineInfo",
                     NXAPI_AddNewEngineInfo(speaker.c_str(), type.c_str(), speaker_id,
                                            data_path.c_str(), lang_code.c_str(), gender.c_str(),
                                            code_page, iso_code.c_str(), vendor.c_str(),
                                            sampling_rate));
}

ENGINE_INFO* GetEngine(const std::string& speaker, const std::string& type) {
  return ThrowIfNull("NXAPI_GetEngine", NXAPI_GetEngine(speaker.c_str(), type.c_str()));
}

void UnloadEngine(ENGINE_INFO* engine) {
  ThrowUnlessZero("NXAPI_UnloadEngine", NXAPI_UnloadEngine(engine));
}

bool IsLoaded(const ENGINE_INFO* engine) { return NXAPI_IsLoaded(engine) > NXAPI_ENGINE_NOT_LOADED; }

}  // namespace nxapi_wrapper

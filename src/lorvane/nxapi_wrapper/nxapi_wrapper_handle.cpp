// Voice handles: creating, binding, attributes, user data and diagnostics.
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "nxapi_wrapper/nxapi_wrapper_checks.h"

namespace nxapi_wrapper {

using detail::kNullResultCode;
using detail::ThrowIfNull;
using detail::ThrowUnlessZero;

// Throws with -1 when the SDK hands back no handle, so a caller never holds a null one.
VOICE_INFO* CreateHandle() { return ThrowIfNull("NXAPI_CreateHandle", NXAPI_CreateHandle()); }

void ReleaseHandle(VOICE_INFO* handle) { NXAPI_ReleaseHandle(handle); }

void SetEngineHandle(VOICE_INFO* handle, ENGINE_INFO* engine) {
  // A null handle or engine is refused before the SDK sees it, with the same -1 code that a null
  // result uses.
  if (handle == nullptr || engine == nullptr) {
    throw NxapiException("NXAPI_SetEngineHandle", kNullResultCode);
  }
  ThrowUnlessZero("NXAPI_SetEngineHandle", NXAPI_SetEngineHandle(handle, engine));
}

void SetAttr(VOICE_INFO* handle, int flag, int value) {
  ThrowUnlessZero("NXAPI_SetAttr", NXAPI_SetAttr(handle, flag, value));
}

void SetEffect(VOICE_INFO* handle, int effect) { ThrowUnlessZero("NXAPI_SetEffect", NXAPI_SetEffect(handle, effect)); }

int GetAttr(VOICE_INFO* handle, int flag) {
  // The value starts at 0 and is returned only when the SDK reports 0; any other result throws
  // instead.
  int value = 0;
  ThrowUnlessZero("NXAPI_GetAttr", NXAPI_GetAttr(handle, flag, &value));
  return value;
}

void SetUserData(VOICE_INFO* handle, void* user_data) {
  ThrowUnlessZero("NXAPI_SetUserData", NXAPI_SetUserData(handle, user_data));
}

// There is no result to check: whatever was stored, null included, is returned as it stands.
void* GetUserData(VOICE_INFO* handle) { return NXAPI_GetUserData(handle); }

// The results of the log callback and filter calls are ignored, so neither ever throws.
void SetCallback4Log(VOICE_INFO* handle, NXAPI_LOG_CALLBACK callback) {
  NXAPI_SetCallback4Log(handle, callback);
}

void SetCallback4LogFilter(VOICE_INFO* handle, int level) {
  NXAPI_SetCallback4LogFilter(handle, level);
}

ERROR_INFO* GetLastErrorInfo(VOICE_INFO* handle) { return NXAPI_GetLastErrorInfo(handle); }

}  // namespace nxapi_wrapper

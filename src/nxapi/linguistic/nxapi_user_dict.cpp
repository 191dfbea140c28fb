// The exported loads and unloads of user dictionaries and configurations.
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "linguistic/nxengine_user_dict.h"
#include "nxapi/nxapi.h"

namespace {

// Negative results of the engine side become the process's last error.
int Finish(int result) {
  // Any non-negative engine answer, for example 1, becomes 0; a negative one is stored and
  // returned through nxapi_set_global_error.
  if (result >= 0) return 0;
  return nxapi_set_global_error(result);
}

int InvalidParam() {
  NXLOG_E("Invalid param");
  return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
}

// Checks come before the engine call: a null engine or path gives Invalid param, a negative
// nEngineID gives the ID error, and only then is call given the engine's ID, slot and path.
template <typename Call>
int LoadPlain(const char* name, ENGINE_INFO* engine, int slot, const char* path, Call call) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", name, slot);
    if (engine == nullptr || path == nullptr) return InvalidParam();
    // Errors here are stored process-wide because no voice handle is involved.
    if (engine->nEngineID < 0) return nxapi_set_global_error(NXAPI_INVALID_ID_OR_THREAD_ERROR);
    return Finish(call(engine->nEngineID, slot, path));
  });
}

template <typename Call>
int LoadExt(const char* name, ENGINE_INFO* engine, int slot, const char* path, const void* buffer, int size,
            Call call) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", name, slot);
    // A buffer counts only when it is non-null with a positive size; path may then be null, but a
    // null path with a buffer of size 0 is Invalid param.
    const bool has_buffer = buffer != nullptr && size > 0;
    if (engine == nullptr || (path == nullptr && !has_buffer)) return InvalidParam();
    if (engine->nEngineID < 0) return nxapi_set_global_error(NXAPI_INVALID_ID_OR_THREAD_ERROR);
    return Finish(call(engine->nEngineID, slot, path, buffer, size));
  });
}

// Unloads take no path, so only the engine and its ID are checked.
template <typename Call>
int Unload(const char* name, ENGINE_INFO* engine, int slot, Call call) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", name, slot);
    if (engine == nullptr) return InvalidParam();
    if (engine->nEngineID < 0) return nxapi_set_global_error(NXAPI_INVALID_ID_OR_THREAD_ERROR);
    return Finish(call(engine->nEngineID, slot));
  });
}

}  // namespace

// The exports differ only in the name logged and the engine function passed; the slot goes through
// unchanged, negative values included.
int NXAPI_LoadUserDict(ENGINE_INFO* engine, int slot, const char* path) {
  return LoadPlain("NXAPI_LoadUserDict", engine, slot, path, NXEngine_LoadUserDict);
}

int NXAPI_LoadUserDictExt(ENGINE_INFO* engine, int slot, const char* path, const void* buffer, int size) {
  return LoadExt("NXAPI_LoadUserDictExt", engine, slot, path, buffer, size, NXEngine_LoadUserDictExt);
}

int NXAPI_UnloadUserDict(ENGINE_INFO* engine, int slot) {
  return Unload("NXAPI_UnloadUserDict", engine, slot, NXEngine_UnloadUserDict);
}

int NXAPI_UnloadUserDictExt(ENGINE_INFO* engine, int slot) {
  return Unload("NXAPI_UnloadUserDictExt", engine, slot, NXEngine_UnloadUserDictExt);
}

int NXAPI_LoadUserConfig(ENGINE_INFO* engine, int slot, const char* path) {
  return LoadPlain("NXAPI_LoadUserConfig", engine, slot, path, NXEngine_LoadUserConfig);
}

int NXAPI_LoadUserConfigExt(ENGINE_INFO* engine, int slot, const char* path, const void* buffer, int size) {
  return LoadExt("NXAPI_LoadUserConfigExt", engine, slot, path, buffer, size, NXEngine_LoadUserConfigExt);
}

int NXAPI_UnloadUserConfig(ENGINE_INFO* engine, int slot) {
  return Unload("NXAPI_UnloadUserConfig", engine, slot, NXEngine_UnloadUserConfig);
}

int NXAPI_UnloadUserConfigExt(ENGINE_INFO* engine, int slot) {
  return Unload("NXAPI_UnloadUserConfigExt", engine, slot, NXEngine_UnloadUserConfigExt);
}

// Returns the not-supported code directly, without storing it as the process's last error as the
// other exports do.
int NXAPI_GetUserDictVersion(void) {
  NXLOG_T("%s", "NXAPI_GetUserDictVersion");
  return NXAPI_NOT_SUPPORTED_ERROR;
}

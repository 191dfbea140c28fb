// Exported loading and unloading of installed voices, and engine versions.
#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "loader/nxengine.h"
#include "loader/nxengine_load.h"
#include "nxapi/nxapi.h"
#include "nxapi_init.h"
#include "nxapi_process.h"

namespace {

int LoadEngine(ENGINE_INFO* engine, int option, const char* what) {
  NXAPI_CheckInitialize();
  if (engine == nullptr) return NXAPI_INVALID_HANDLE();
  NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
  const int result = NXEngine_LoadTTSUV(engine, option);
  if (result != 0) {
    // Only the plain load ("Engine") records a formatted message that names speaker, type and
    // code; the "EngineEx" path records the code alone.
    if (std::strcmp(what, "Engine") == 0) {
      // The buffer is sized to the global error message field, so snprintf cuts the text to what
      // that field can hold.
      char message[sizeof g_LastError.szErrorMessage];
      std::snprintf(message, sizeof message, "Can't load engine [%s][%s](%d)", engine->szSpeaker, engine->szType,
                    result);
      nxapi_set_error_message(nullptr, result, message);
    } else {
      nxapi_set_global_error(result);
    }
    NXLOG_E("Load error [%s][%s] %s return %d", engine->szSpeaker, engine->szType, what, result);
    return result;
  }
  // The record is marked loaded only on success; a failed load leaves bLoaded as it was.
  engine->bLoaded = NXAPI_ENGINE_LOADED_BY_HOST;
  NXLOG_I("Load [%s][%s] %s", engine->szSpeaker, engine->szType, what);
  return 0;
}

}  // namespace

int NXAPI_LoadEngine(ENGINE_INFO* engine) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return LoadEngine(engine, 0, "Engine"); });
}

int NXAPI_LoadEngineEx(ENGINE_INFO* engine, int option) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return LoadEngine(engine, option, "EngineEx"); });
}

int NXAPI_UnloadEngine(ENGINE_INFO* engine) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    if (engine == nullptr) return NXAPI_INVALID_HANDLE();
    NXAPI_CheckInitialize();
    NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
    const int result = NXEngine_UnloadTTS(engine->szSpeaker, engine->szType);
    if (result != 0) {
      nxapi_set_global_error(result);
      NXLOG_E("unLoad Engine error [%s][%s] return %d", engine->szSpeaker, engine->szType, result);
    } else {
      NXLOG_I("unLoad [%s][%s] Engine", engine->szSpeaker, engine->szType);
    }
    // The record is marked not loaded even when the engine reported an unload error, and that
    // error is still returned.
    engine->bLoaded = NXAPI_ENGINE_NOT_LOADED;
    return result;
  });
}

// A null record gives -1; otherwise the result is the load state stored in the record.
int NXAPI_IsLoaded(const ENGINE_INFO* engine) { return engine == nullptr ? -1 : engine->bLoaded; }

int NXAPI_GetEngineVersion(const ENGINE_INFO* engine, char* out) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXAPI_CheckInitialize();
    if (engine == nullptr || out == nullptr) return NXAPI_INVALID_HANDLE();
    // The output is zero-filled first, so on every error past this point the caller gets an empty
    // text.
    std::memset(out, 0, NXAPI_ENGINE_VERSION_SIZE);
    // NXEngine_GetVersion indexes the slot table directly, so the slot range is checked here
    // before it is called.
    if (engine->nEngineID < 0 || engine->nEngineID >= NX_MAX_ENGINE_SLOT ||
        NXEngine_GetVersion(engine->nEngineID, out) != 0) {
      return nxapi_set_global_error(NXENGINE_VERSION_RETURN_ERROR);
    }
    return 0;
  });
}

// Engine-wide settings reached through the modules: information queries,
// the SSML parser's voice weights and SAMPA use, and effect ids in voice
// names.

#include "handle/nxapi_handle_engine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi.h"
#include "nxapi_init.h"
#include "nxapi_process.h"

namespace {

constexpr char kEffectMarker[] = "_effect";

}  // namespace

int NXAPI_SetEnginePriority(ENGINE_INFO* engine, int priority) {
  NXLOG_T("%s : %d", "NXAPI_SetEnginePriority", priority);
  if (engine == nullptr) return NXAPI_INVALID_HANDLE();
  const NXSSML_DLL& ssml = g_NXAPIDll.nxssml;
  if (!ssml.bLinked) return nxapi_set_global_error(NXAPI_DLL_NXSSML_NOT_LINKING);
  if (ssml.set_voice_weight == nullptr) return nxapi_set_global_error(NXAPI_NOT_SUPPORTED_ERROR);
  ssml.set_voice_weight(engine, engine->nSamplingRate, priority);
  return 0;
}

int NXAPI_GetTTSInfo(ENGINE_INFO* engine, int id, const char* text, int* out, int size) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_GetTTSInfo", id);
    NXAPI_CheckInitialize();
    if (engine == nullptr) return NXAPI_INVALID_HANDLE();
    NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
    if (id == ENGINE_MAX_CHANNEL) {
      if (out == nullptr) return NXAPI_INVALID_HANDLE();
      *out = NX_MAX_CHANNEL;
      return 0;
    }
    // The engine may write into the text it is given: it gets a copy.
    char* copy = nx_strdup(text);
    if (text != nullptr && copy == nullptr) return nxapi_set_global_error(NXAPI_MEMORY_ALLOC_ERROR);
    const int result = NXEngine_GetTTSInfo(engine->nEngineID, id, copy, out, size);
    nx_free(copy);
    if (result < 0) nxapi_set_global_error(result);
    return result;
  });
}

void NXAPI_SetTASampa_Use(int flag) {
  NXLOG_T("%s : %d", "NXAPI_SetTASampa_Use", flag);
  const NXSSML_DLL& ssml = g_NXAPIDll.nxssml;
  if (!ssml.bLinked) {
    nxapi_set_global_error(NXAPI_DLL_NXSSML_NOT_LINKING);
    return;
  }
  ssml.set_tasampa_use(flag);
}

int NXAPI_GetEffectIDFromSSMLName(const char* name) {
  if (name == nullptr) return NXAPI_INVALID_HANDLE();
  const char* marker = std::strstr(name, kEffectMarker);
  if (marker == nullptr) return -1;
  // A number past the int range names no effect: cut to an int, the
  // digits of "_effect4294967297" would have named preset 1.
  errno = 0;
  const long number = std::strtol(marker + sizeof kEffectMarker - 1, nullptr, 10);
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return -1;
  return static_cast<int>(number);
}

void nxapi_speaker_of_ssml_name(const char* name, char (&speaker)[NXAPI_SPEAKER_SIZE]) {
  std::memset(speaker, 0, sizeof speaker);
  if (name == nullptr) return;
  const char* marker = std::strstr(name, kEffectMarker);
  const std::size_t length = marker != nullptr ? static_cast<std::size_t>(marker - name) : std::strlen(name);
  std::memcpy(speaker, name, length < sizeof speaker ? length : sizeof speaker - 1);
}

// The GPC operations on objects: each is one engine call by name; the SDK
// checks the handle and reports the engine's refusals.
#include <cstdint>

#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linguistic/nxapi_gpc_entry.h"
#include "nxapi/nxapi.h"

namespace {

constexpr int kCallRefused = -2;  // what GetGPC and WriteGPCToFile report for an engine's refusal

// An object the engine made, or null with the operation's error line.
void* ObjectOrLog(void* object, const char* operation, const char* call, int result) {
  // The log carries the engine call's own return code, but only a null object is tested, whatever
  // that code says.
  if (object == nullptr) NXLOG_E("%s : %s error! %d", operation, call, result);
  return object;
}

void* AllocGPC(VOICE_INFO* voice, int count1, int count2, void* data) {
  // A failed entry returns null; nxapi_gpc_enter has already set the error.
  if (nxapi_gpc_enter(voice, "NXAPI_AllocGPC") != 0) return nullptr;
  int result = 0;
  void* object = nullptr;
  const int called =
      NXAPI_CallEngineInternal(voice->pEngine, "NX_AllocGPC", &result, nullptr, &object, 3, count1, count2, data);
  return ObjectOrLog(object, "NXAPI_AllocGPC", "NX_AllocGPC", called);
}

void* CloneGPC(VOICE_INFO* voice, void* source) {
  if (nxapi_gpc_enter(voice, "NXAPI_CloneGPC") != 0) return nullptr;
  int result = 0;
  void* object = nullptr;
  const int called = NXAPI_CallEngineInternal(voice->pEngine, "NX_CloneGPC", &result, nullptr, &object, 1, source);
  return ObjectOrLog(object, "NXAPI_CloneGPC", "NX_CloneGPC", called);
}

void* LoadGPCFromFile(VOICE_INFO* voice, const char* path) {
  if (nxapi_gpc_enter(voice, "NXAPI_LoadGPCFromFile") != 0) return nullptr;
  int result = 0;
  void* object = nullptr;
  const int called = NXAPI_CallEngineInternal(voice->pEngine, "NX_LoadGPCFromFile", &result, nullptr, &object, 1, path);
  return ObjectOrLog(object, "NXAPI_LoadGPCFromFile", "NX_LoadGPCFromFile", called);
}

void* ChangeGPC(VOICE_INFO* voice, int* result, void* object, void* target, void* replacement, void* context,
                int option) {
  // On a failed entry *result is left untouched.
  if (nxapi_gpc_enter(voice, "NXAPI_ChangeGPC") != 0) return nullptr;
  int engineResult = 0;
  void* changed = nullptr;
  const int called = NXAPI_CallEngineInternal(voice->pEngine, "NX_ChangeGPC", &engineResult, nullptr, &changed, 5,
                                              object, target, replacement, context, option);
  // The engine's result is passed out even when no object came back, and only when the caller gave
  // a place for it.
  if (result != nullptr) *result = engineResult;
  if (changed == nullptr) NXLOG_E("%s : NX_ChangeGPC error! %d,  %d", "NXAPI_ChangeGPC", called, engineResult);
  return changed;
}

int CopyGPC(VOICE_INFO* voice, void* first, void* second) {
  // Object-returning operations turn a failed entry into null; the int ones return its code, e.g.
  // -10 for a handle without an engine.
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_CopyGPC"); entered != 0) return entered;
  int result = 0;
  const int called =
      NXAPI_CallEngineInternal(voice->pEngine, "NX_CopyGPC", &result, nullptr, nullptr, 2, first, second);
  // A null second object is logged as an error too, yet the call's code is returned unchanged
  // either way.
  if (called < 0 || second == nullptr) NXLOG_E("%s : NX_CopyGPC error! %d", "NXAPI_CopyGPC", called);
  return called;
}

int GetGPC(VOICE_INFO* voice, void* object, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6,
           void* out7) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_GetGPC"); entered != 0) return entered;
  int result = 0;
  const int called = NXAPI_CallEngineInternal(voice->pEngine, "NX_GetGPC", &result, nullptr, nullptr, 8, object, out1,
                                              out2, out3, out4, out5, out6, out7);
  // Any non-negative return becomes 0 and every negative one becomes kCallRefused, so the engine's
  // own code reaches only the log.
  if (called >= 0) return 0;
  NXLOG_E("%s : NX_GetGPC error! %d", "NXAPI_GetGPC", called);
  return kCallRefused;
}

int WriteGPCToFile(VOICE_INFO* voice, void* object, const char* path) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_WriteGPCToFile"); entered != 0) return entered;
  int result = 0;
  const int called =
      NXAPI_CallEngineInternal(voice->pEngine, "NX_WriteGPCToFile", &result, nullptr, nullptr, 2, object, path);
  // Unlike GetGPC, a non-negative return is passed through as is.
  if (called >= 0) return called;
  NXLOG_E("%s : NX_WriteGPCToFile error! %d", "NXAPI_WriteGPCToFile", called);
  return kCallRefused;
}

int FreeGPC(VOICE_INFO* voice, void* object) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_FreeGPC"); entered != 0) return entered;
  int result = 0;
  // The call's return comes back without a log.
  return NXAPI_CallEngineInternal(voice->pEngine, "NX_FreeGPC", &result, nullptr, nullptr, 1, object);
}

template <typename Pointer>
void FreeArray(Pointer** array) {
  if (array == nullptr || *array == nullptr) return;
  nx_free(*array);
  *array = nullptr;
}

int FreeGPCEX(VOICE_INFO* voice, int count, void*** objects, int** counts1, int** counts2) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_FreeGPCEX"); entered != 0) return entered;
  // Objects are freed one by one through NX_FreeGPC before the arrays that hold them. Each slot is
  // nulled, null slots are skipped, and each free's result is ignored. count bounds the loop;
  // matching it to the array is the caller's task.
  if (objects != nullptr && *objects != nullptr) {
    for (int i = 0; i < count; ++i) {
      if ((*objects)[i] == nullptr) continue;
      int result = 0;
      NXAPI_CallEngineInternal(voice->pEngine, "NX_FreeGPC", &result, nullptr, nullptr, 1, (*objects)[i]);
      (*objects)[i] = nullptr;
    }
  }
  FreeArray(objects);
  FreeArray(counts1);
  FreeArray(counts2);
  // After a successful entry the result is 0 whatever the engine answered; a failed entry frees
  // nothing.
  return 0;
}

}  // namespace

int nxapi_gpc_enter(VOICE_INFO* voice, const char* operation) {
  // Every GPC operation logs its name here before any check.
  NXLOG_T("%s", operation);
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (voice->pEngine == nullptr) {
    NXLOG_E("Invalid engine");
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_ENGINE_ERROR);
  }
  // Any state other than NXAPI_ENGINE_NOT_LOADED counts as usable; a load on demand is marked so
  // that later calls skip it.
  if (voice->pEngine->bLoaded != NXAPI_ENGINE_NOT_LOADED) return 0;
  const int loaded = NXAPI_LoadEngine(voice->pEngine);
  // A failed load leaves bLoaded as it was, so the next operation tries again.
  if (loaded != 0) return nxapi_set_error(&voice->errorInfo, loaded);
  voice->pEngine->bLoaded = NXAPI_ENGINE_LOADED_ON_DEMAND;
  return 0;
}

int nxapi_gpc_channel(const VOICE_INFO* voice) {
  // voice must not be null; a handle without buffer info has no channel.
  return voice->pBufferInfo != nullptr ? voice->pBufferInfo->channel : -1;
}

void* NXAPI_AllocGPC(VOICE_INFO* voice, int count1, int count2, void* data) {
  // Each public call runs inside NxapiGuard, given null for object results and
  // NXAPI_MEMORY_ALLOC_ERROR for codes.
  return NxapiGuard<void*>(nullptr, [&] { return AllocGPC(voice, count1, count2, data); });
}

void* NXAPI_CloneGPC(VOICE_INFO* voice, void* object) {
  return NxapiGuard<void*>(nullptr, [&] { return CloneGPC(voice, object); });
}

int NXAPI_CopyGPC(VOICE_INFO* voice, void* first, void* second) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return CopyGPC(voice, first, second); });
}

void* NXAPI_ChangeGPC(VOICE_INFO* voice, int* result, void* object, void* target, void* replacement, void* context,
                      int option) {
  return NxapiGuard<void*>(nullptr,
                           [&] { return ChangeGPC(voice, result, object, target, replacement, context, option); });
}

int NXAPI_GetGPC(VOICE_INFO* voice, void* object, void* out1, void* out2, void* out3, void* out4, void* out5,
                 void* out6, void* out7) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return GetGPC(voice, object, out1, out2, out3, out4, out5, out6, out7); });
}

int NXAPI_WriteGPCToFile(VOICE_INFO* voice, void* object, const char* path) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return WriteGPCToFile(voice, object, path); });
}

void* NXAPI_LoadGPCFromFile(VOICE_INFO* voice, const char* path) {
  return NxapiGuard<void*>(nullptr, [&] { return LoadGPCFromFile(voice, path); });
}

int NXAPI_FreeGPC(VOICE_INFO* voice, void* object) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return FreeGPC(voice, object); });
}

int NXAPI_FreeGPCEX(VOICE_INFO* voice, int count, void*** objects, int** counts1, int** counts2) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return FreeGPCEX(voice, count, objects, counts1, counts2); });
}

// User dictionary handles, and attaching one to a voice handle.
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "linguistic/nxuserdict_handles.h"
#include "nxapi/nxapi.h"
#include "platform/paths.h"

namespace {

// Stores code as the process's last error and gives null, the creation result for every failure.
USER_DICT_INFO* FailCreate(int code, const char* message) {
  NXLOG_E("%s", message);
  nxapi_set_global_error(code);
  return nullptr;
}

// Frees the path copy and then the handle; used both for a half-built handle and for release.
void FreeHandle(USER_DICT_INFO* dict) {
  nx_free(dict->pszPath);
  nx_free(dict);
}

constexpr char kNoMemory[] = "userDictHandle can't get memory allocation !!!";

USER_DICT_INFO* CreateHandle(const char* path) {
  NXLOG_T("%s", "NXAPI_CreateUserDictHandle");
  if (path == nullptr || path[0] == '\0')
    return FailCreate(NXAPI_INVALID_PARAM_ERROR, "userDictHandle can't set file !!!");
  // A path that would not fit the handle's info output is refused whole
  // rather than cut.
  if (!nx_fits(NXAPI_USERDICT_PATH_SIZE, path) || !platform::PathIsWritable(path)) {
    return FailCreate(NXAPI_INVALID_PARAM_ERROR, "userDictHandle can't get file !!!");
  }
  // Zero-filled, so every field that creation does not set starts at zero or null.
  auto* dict = static_cast<USER_DICT_INFO*>(nx_calloc(1, sizeof(USER_DICT_INFO)));
  if (dict == nullptr) return FailCreate(NXAPI_MEMORY_ALLOC_ERROR, kNoMemory);
  dict->nState = NXAPI_USERDICT_STATE_VALID;
  dict->pszPath = nx_strdup(path);
  // A failed duplicate, or a registry that refuses the handle (result 0), is reported as out of
  // memory after the handle is freed.
  if (dict->pszPath == nullptr || nxuserdict_registry_add(dict) == 0) {
    FreeHandle(dict);
    return FailCreate(NXAPI_MEMORY_ALLOC_ERROR, kNoMemory);
  }
  return dict;
}

int InvalidParam() {
  NXLOG_E("Invalid param");
  return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
}

// Under the voice-list lock.
void Detach(VOICE_INFO* voice) {
  // Only the voice's copy is freed; the dictionary handle itself stays alive until
  // NXAPI_ReleaseUserDictHandle.
  nxuserdict_copy_free(voice->pUserDictCopy);
  voice->pUserDictCopy = nullptr;
  voice->pUserDictHandle = nullptr;
}

// The busy check comes first, a null dictionary only detaches, and the new copy is built before
// the old one is dropped, so any failure keeps the current attachment.
int SetHandle(VOICE_INFO* voice, USER_DICT_INFO* dict) {
  NXLOG_T("%s", "NXAPI_SetUserDictHandle");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  // The running request speaks with the dictionary it loaded.
  if (voice->nDictSlot >= 0) {
    NXLOG_E("userDictHandle can't get file (%d)!!!", voice->nDictSlot);
    return nxapi_set_error(&voice->errorInfo, NX_LOAD_USERDICT_ERROR_INDEX_BUSY);
  }
  if (dict == nullptr) {
    Detach(voice);
    return 0;
  }
  bool out_of_memory = false;
  // A null copy means out of memory only when the flag is set; otherwise the dictionary is not a
  // live handle, and that refusal is stored process-wide rather than on the voice.
  USER_DICT_COPY* copy = nxuserdict_copy_new(dict, &out_of_memory);
  if (copy == nullptr && out_of_memory) {
    NXLOG_E("%s", kNoMemory);
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
  // A released handle, or a pointer the SDK never made, is not attached.
  if (copy == nullptr) return InvalidParam();
  Detach(voice);
  voice->pUserDictHandle = dict;
  voice->pUserDictCopy = copy;
  return 0;
}

// pUserDictHandle is returned only while the registry still lists it with the serial recorded in
// the copy, so a released handle reads as null even though the voice still points at it.
USER_DICT_INFO* GetHandle(VOICE_INFO* voice) {
  NXLOG_T("%s", "NXAPI_GetUserDictHandle");
  if (voice == nullptr) {
    // Only the null voice stores an error; a detached or released dictionary returns null without
    // one.
    InvalidParam();
    return nullptr;
  }
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  auto* dict = static_cast<USER_DICT_INFO*>(voice->pUserDictHandle);
  const auto* copy = static_cast<const USER_DICT_COPY*>(voice->pUserDictCopy);
  if (dict == nullptr || copy == nullptr || !nxuserdict_registry_is_live(dict, copy->nSerial)) return nullptr;
  return dict;
}

}  // namespace

USER_DICT_INFO* NXAPI_CreateUserDictHandle(const char* path) {
  return NxapiGuard<USER_DICT_INFO*>(nullptr, [&] { return CreateHandle(path); });
}

void NXAPI_ReleaseUserDictHandle(USER_DICT_INFO* dict) {
  NxapiGuardVoid([&] {
    NXLOG_T("%s", "NXAPI_ReleaseUserDictHandle");
    // Only a live handle is touched: releasing one twice, or a pointer the
    // SDK never made, must not free anything.
    if (dict == nullptr || !nxuserdict_registry_remove(dict)) {
      NXLOG_W("Invalid param");
      return;
    }
    dict->nState = NXAPI_USERDICT_STATE_RELEASED;
    FreeHandle(dict);
  });
}

int NXAPI_SetUserDictHandle(VOICE_INFO* voice, USER_DICT_INFO* dict) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return SetHandle(voice, dict); });
}

USER_DICT_INFO* NXAPI_GetUserDictHandle(VOICE_INFO* voice) {
  return NxapiGuard<USER_DICT_INFO*>(nullptr, [&] { return GetHandle(voice); });
}

// out must hold NXAPI_USERDICT_PATH_SIZE bytes; the path is read through the registry, so a
// released handle gives Invalid param instead of its freed path.
int NXAPI_GetUserDictInfo(USER_DICT_INFO* dict, char* out) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_GetUserDictInfo");
    if (dict == nullptr || out == nullptr) return InvalidParam();
    if (!nxuserdict_registry_copy_path(dict, out, NXAPI_USERDICT_PATH_SIZE, nullptr)) return InvalidParam();
    return 0;
  });
}

/*
 * Keeps a voice's attached user dictionary loaded in an engine slot for the length of one request.
 * A load picks an idle slot, loads the copy's path into the voice's engine and records the slot in
 * nDictSlot. A release unloads that slot, sets nDictSlot back to -1 and detaches a handle whose
 * registry entry is no longer live. A load first releases any slot still recorded, so a request
 * that never ended leaves no slot behind. An item leaving the voice list unloads its own slot only
 * when no other item still uses it.
 */
#include "linguistic/nxapi_request_dict.h"

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "linguistic/nxuserdict_handles.h"
#include "linguistic/nxuserdict_slots.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_voice_list.h"

namespace {

// Both markers are below zero, so a release never tries to unload them; -2 records that the
// attached handle was found released.
constexpr short kNoSlot = -1;
constexpr short kHandleNotLoadable = -2;

const USER_DICT_COPY* CopyOf(const VOICE_INFO* voice) {
  return static_cast<const USER_DICT_COPY*>(voice->pUserDictCopy);
}

// The handle alone is not enough: the registry is asked with the serial kept in the copy, and a
// missing copy counts as not live.
bool AttachedHandleIsLive(const VOICE_INFO* voice) {
  const USER_DICT_COPY* copy = CopyOf(voice);
  return voice->pUserDictHandle != nullptr && copy != nullptr &&
         nxuserdict_registry_is_live(static_cast<const USER_DICT_INFO*>(voice->pUserDictHandle), copy->nSerial);
}

// Under the voice-list lock. After NXAPI_Exit the engines are gone, and
// the slots with them.
int UnloadSlot(VOICE_INFO* voice, int slot) {
  // Returns 0, as if the unload had worked, when there is no engine or the locks are already gone.
  if (voice->pEngine == nullptr || !nxapi_locks_exist()) return 0;
  return NXAPI_UnloadUserDict(voice->pEngine, slot);
}

// Under the voice-list lock.
void DetachReleasedHandle(VOICE_INFO* voice) {
  // A live handle stays attached across requests; only a released one is dropped along with its
  // copy.
  if (voice->pUserDictHandle == nullptr || AttachedHandleIsLive(voice)) return;
  nxuserdict_copy_free(voice->pUserDictCopy);
  voice->pUserDictCopy = nullptr;
  voice->pUserDictHandle = nullptr;
}

}  // namespace

int nxapi_request_load_user_dict(VOICE_INFO* voice) {
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  // A slot left from an earlier request that never reached its end.
  if (voice->nDictSlot >= 0) nxapi_request_release_user_dict(voice);
  voice->nDictSlot = kNoSlot;
  if (voice->pUserDictHandle == nullptr) return 0;
  if (!AttachedHandleIsLive(voice)) {
    voice->nDictSlot = kHandleNotLoadable;
    return 0;
  }
  const int slot = NXEngine_GetIdleDictIdx();
  // Results below 1 skip the load: the request goes on with nDictSlot -1 and status 0.
  if (slot < 1) {
    NXLOG_E("Skip!!! NXAPI_LoadUserDict(%d)", slot);
    return 0;
  }
  const int loaded = NXAPI_LoadUserDict(voice->pEngine, slot, CopyOf(voice)->pszPath);
  if (loaded != 0) {
    NXLOG_E("Error!!! NXAPI_LoadUserDict(%d) : %d", slot, loaded);
    // nDictSlot stays -1 here, so the matching release unloads nothing.
    return nxapi_set_error(&voice->errorInfo, loaded);
  }
  voice->nDictSlot = static_cast<short>(slot);
  return 0;
}

int nxapi_request_release_user_dict(VOICE_INFO* voice) {
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  int result = 0;
  if (voice->nDictSlot >= 0) {
    result = UnloadSlot(voice, voice->nDictSlot);
    if (result != 0) NXLOG_E("Error!!! NXAPI_UnloadUserDict(%d) : %d", voice->nDictSlot, result);
  }
  voice->nDictSlot = kNoSlot;
  DetachReleasedHandle(voice);
  return result;
}

void nxapi_item_release_user_dict(VOICE_INFO* voice, const VOICE_LIST_ITEM* item) {
  // A negative index has nothing loaded, and the voice's own dictionary index is never unloaded
  // here.
  if (item->nDictIdx < 0 || item->nDictIdx == voice->nDictIdx) return;
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  for (const VOICE_LIST_ITEM* other = voice->pVoiceList; other != nullptr; other = other->pNext) {
    // Another item still holding the same index keeps the slot loaded.
    if (other != item && other->nDictIdx == item->nDictIdx) return;
  }
  const int unloaded = UnloadSlot(voice, item->nDictIdx);
  if (unloaded != 0) NXLOG_E("Error!!! NXAPI_UnloadUserDict(%d)(%d) : %d", item->nDictIdx, voice->nDictSlot, unloaded);
  if (voice->nDictSlot == item->nDictIdx) voice->nDictSlot = kNoSlot;
}

void nxapi_voice_free_user_dict(VOICE_INFO* voice) {
  // Releases the request's slot first, then frees the copy whether or not its handle is still
  // live.
  nxapi_request_release_user_dict(voice);
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  nxuserdict_copy_free(voice->pUserDictCopy);
  voice->pUserDictCopy = nullptr;
  voice->pUserDictHandle = nullptr;
}

// Loading and unloading voice databases of bound engine slots.

#include "loader/nxengine_load.h"

#include <cstring>

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "voices/nxengine_config.h"

namespace {

// Looks up the engine record whose nEngineID matches the slot; null when none does.
ENGINE_INFO* RecordOfSlot(int slot_index) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine->nEngineID == slot_index) return node->pEngine;
  }
  return nullptr;
}

int LoadNxLocked(NX_ENGINE_SLOT& slot, int option, const char* extra) {
  const int speaker = NXEngine_SpeakerIndex(slot);
  const int result = slot.nx.lpNX_LOADTTS(option, speaker, slot.szDataPath, extra != nullptr ? extra : "");
  NXLOG_I("lpNX_LOADTTS: %d, %s -----> %d", speaker, slot.szDataPath, result);
  // A nonzero load result is mapped to -130 minus the result: 5 becomes -135.
  if (result != 0) return -130 - result;
  if (slot.nx.lpNX_SetFirstLastPause != nullptr && slot.nx.lpNX_GetFirstLastPause != nullptr) {
    int first = 0;
    int last = 0;
    // The engine's own leading and trailing pauses are set to 0; the values read back are only
    // logged.
    slot.nx.lpNX_SetFirstLastPause(0, 0);
    slot.nx.lpNX_GetFirstLastPause(&first, &last);
    NXLOG_I("%s : lpNX_GetFirstLastPause (%d, %d)", "NXEngine_Load", first, last);
  }
  return 0;
}

int LoadQwLocked(NX_ENGINE_SLOT& slot) {
  // A voice whose global handle already exists counts as loaded, and it is not loaded again.
  if (slot.hQwGlobal != nullptr) return 0;
  if (slot.qw.qwwrapper_LOADTTS == nullptr) return NXENGINE_INIT_ERROR;
  return slot.qw.qwwrapper_LOADTTS(&slot.hQwGlobal, slot.szDataPath, slot.szSpeaker,
                                   slot.szISOCode, slot.nSamplingRate);
}

// What the engine tells about the loaded database; the SSML parser hears
// about voices that support emphasis or report database information 1.
void ReadLoadedDetails(int slot_index, NX_ENGINE_SLOT& slot) {
  const int speaker = NXEngine_SpeakerIndex(slot);
  ENGINE_INFO* record = RecordOfSlot(slot_index);
  int db_info = 0;
  // Database information 1 is read into a 4-byte int and stored on the slot and the record only
  // when the call returns 0.
  if (slot.nx.lpNX_GetDBInfo != nullptr && slot.nx.lpNX_GetDBInfo(1, speaker, &db_info, 4) == 0) {
    slot.nDBInfo = db_info;
    if (record != nullptr) record->nDBInfo = db_info;
  }
  if (slot.nx.lpNX_DoesSupportEmphasis != nullptr) {
    slot.nEmphasis = slot.nx.lpNX_DoesSupportEmphasis(speaker);
    if (record != nullptr) record->nEmphasis = slot.nEmphasis;
  }
  const NXSSML_DLL& ssml = g_NXAPIDll.nxssml;
  // The SSML library is told only when it is linked, a record exists, and emphasis or the database
  // information equals 1.
  if (ssml.bLinked && record != nullptr && (slot.nEmphasis == 1 || slot.nDBInfo == 1)) {
    ssml.update_speaker(record->nSpeakerID, record, record->szType, record->szLang,
                        record->szVersion, record->pszDataPath, slot.nEmphasis, slot.nDBInfo);
  }
  if (slot.nx.lpNX_DestroyWindow != nullptr) slot.nx.lpNX_DestroyWindow();
}

}  // namespace

int NXEngine_Load(int slot_index, int option, const char* extra) {
  if (slot_index < 0 || slot_index >= NX_MAX_ENGINE_SLOT) return NXENGINE_INVALID_PARAM_ERROR;
  int error = 0;
  NX_ENGINE_SLOT* slot = NXEngine_BoundSlot(slot_index, &error);
  if (slot == nullptr) return error;
  if (slot->bLoaded) return NXENGINE_LOAD_ALREADY_ERROR;
  int result;
  {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    // Only the engine's load call runs under the lock.
    result = IsQwVendor(slot->szVendor) ? LoadQwLocked(*slot) : LoadNxLocked(*slot, option, extra);
  }
  if (result != 0) return result;
  // bLoaded is set only after a successful load; the details are read afterwards, outside the
  // lock.
  slot->bLoaded = 1;
  ReadLoadedDetails(slot_index, *slot);
  return 0;
}

int NXEngine_LoadTTSUV(ENGINE_INFO* record, int option) {
  const int slot = NXEngine_Init(record, record->szType, record->pszLibPath, record->pszDataPath, "");
  // A slot that is already set up counts as success with nothing loaded.
  if (slot == NXENGINE_LOAD_ALREADY_ERROR) return 0;
  if (slot < 0) return slot;
  // The record remembers its slot so later lookups by nEngineID find it.
  record->nEngineID = static_cast<short>(slot);
  const int result = NXEngine_Load(slot, option, "");
  return result == NXENGINE_LOAD_ALREADY_ERROR ? 0 : result;
}

int NXEngine_UnloadTTS(const char* speaker, const char* type) {
  const int slot_index = NXEngine_GetLoadedEngineID(speaker, type);
  if (slot_index < 0) return NXENGINE_INVALID_PARAM_ERROR;
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  // Channels are abandoned and their kept buffers freed before the library unload, since freeing
  // them needs the engine's functions.
  nxengine_abandon_channels_of(slot_index);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  if (IsQwVendor(slot.szVendor)) {
    const int result = slot.qw.qwwrapper_UNLOADTTS != nullptr && slot.hQwGlobal != nullptr
                           ? slot.qw.qwwrapper_UNLOADTTS(slot.hQwGlobal, QW_UNLOAD_VOICE)
                           : 0;
    NXLOG_I("fn_qwwrapper_UNLOADTTS(%d)", result);
    slot.hQwGlobal = nullptr;
  } else {
    // The nx unload result is only logged; once the slot is found, the function returns 0.
    const int result = slot.nx.lpNX_UNLOADTTS(NXEngine_SpeakerIndex(slot));
    NXLOG_I("NX_UNLOADTTS(%d)", result);
  }
  slot.bLoaded = 0;
  // The slot's channel count is reset to 0 whatever it held.
  slot.nThreadCount = 0;
  return 0;
}

void UnloadAutoLoadEngine() {
  NXLOG_T("UnloadAutoLoadEngine");
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    ENGINE_INFO* record = node->pEngine;
    NXLOG_T("%s : loaded Engine(%d) [%s][%s][%s][%d]", "UnloadAutoLoadEngine", record->bLoaded,
            record->szSpeaker, record->szType, record->szVendor, record->nEngineID);
    // Only voices loaded on demand or for SSML are unloaded here.
    if (record->bLoaded != NXAPI_ENGINE_LOADED_ON_DEMAND && record->bLoaded != NXAPI_ENGINE_LOADED_FOR_SSML) {
      continue;
    }
    const int result = NXEngine_UnloadTTS(record->szSpeaker, record->szType);
    if (result != 0) {
      NXLOG_E("unLoad Engine error [%s][%s] return %d", record->szSpeaker, record->szType, result);
    }
    // The record is marked not loaded even when its unload failed.
    record->bLoaded = NXAPI_ENGINE_NOT_LOADED;
  }
}

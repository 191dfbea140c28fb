// The engine slot table: setting it up and tearing it down, binding a voice
// to a slot, shutting slots down, and the slot lookups, versions and
// information queries.

#include "loader/nxengine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "linguistic/nxuserdict_slots.h"
#include "linking/windlfcn.h"
#include "loader/nxengine_bind.h"
#include "loader/nxengine_channel.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "voices/nxengine_config.h"

namespace {

// The qw family's wrapper reports word timing of up to this many words.
constexpr int kQwSyncMaxWords = 6000;

// Zeroes every field, then sets the slot and speaker ids to -1, which mark a free slot; 0 would be
// a valid slot and speaker index.
void ClearSlot(NX_ENGINE_SLOT& slot) {
  std::memset(&slot, 0, sizeof slot);
  slot.nSlotIndex = -1;
  slot.nSpeakerID = -1;
}

// Runs from the first NXEngine_Init after the table flag is down. It sets the counter back to 0,
// clears every slot, detaches each channel from its sync structures with no previous engine, and
// resets the user dictionary slots.
void SetUpTable() {
  g_Process.bEngineTableInitialized = 1;
  g_Process.nEngineSlotCounter = 0;
  for (NX_ENGINE_SLOT& slot : g_Process.EngineSlots) ClearSlot(slot);
  for (NX_CHANNEL& channel : g_Process.Channels) {
    channel.pEngineSyncNew = channel.pEngineSyncOld = nullptr;
    nxengine_clear_channel(channel);
    channel.nPrevEngine = -1;
  }
  nxuserdict_slots_reset();
}

// Only the flag is lowered; slots and channels stay as they are until the next NXEngine_Init sets
// them all up again.
void TearDownTable() {
  g_Process.bEngineTableInitialized = 0;
}

// A null or empty type or path matches any slot, so a caller that gives neither matches on speaker
// alone.
bool TypeAndPathMatch(const NX_ENGINE_SLOT& slot, const char* type, const char* libPath) {
  const bool type_matches = type == nullptr || type[0] == '\0' || std::strcmp(slot.szType, type) == 0;
  const bool path_matches =
      libPath == nullptr || libPath[0] == '\0' || std::strcmp(slot.szLibPath, libPath) == 0;
  return type_matches && path_matches;
}

// A slot this voice already has: by library path when one is given and the
// slot is bound, else by speaker with matching type and path. Returns the
// slot, -1 for none, or -117 when the match is already loaded.
int FindReusableSlotLocked(const char* speaker, const char* type, const char* libPath) {
  const bool has_path = libPath != nullptr && libPath[0] != '\0';
  // In this pass a bound match is returned as its index even when it is loaded; the already-loaded
  // error comes only from the second pass.
  for (int i = 0; has_path && i < g_Process.nEngineSlotCounter; ++i) {
    const NX_ENGINE_SLOT& slot = g_Process.EngineSlots[i];
    if (slot.bInUse && slot.bBound && std::strcmp(slot.szSpeaker, speaker) == 0 &&
        TypeAndPathMatch(slot, type, libPath)) {
      return i;
    }
  }
  // Only slots below the counter are searched, because new slots are handed out from the counter
  // in order.
  for (int i = 0; i < g_Process.nEngineSlotCounter; ++i) {
    const NX_ENGINE_SLOT& slot = g_Process.EngineSlots[i];
    if (slot.bInUse && std::strcmp(slot.szSpeaker, speaker) == 0 &&
        TypeAndPathMatch(slot, type, libPath)) {
      return slot.bLoaded ? NXENGINE_LOAD_ALREADY_ERROR : i;
    }
  }
  return -1;
}

// Copies the voice's identity into a fresh slot; false when a path does not
// fit the slot's fields.
bool FillSlot(NX_ENGINE_SLOT& slot, const ENGINE_INFO& record, const char* type,
              const char* libPath, const char* dataPath) {
  if (!nx_copy_text(slot.szLibPath, libPath) || !nx_copy_text(slot.szDataPath, dataPath)) {
    NXLOG_E("%s : engine path longer than %d characters [%s]", "NXEngine_Init", NX_LIB_PATH_SIZE - 1,
            record.szSpeaker);
    return false;
  }
  slot.nSpeakerID = record.nSpeakerID;
  // A type given by the caller overrides the installed record's type.
  nx_copy_text(slot.szType, type != nullptr && type[0] != '\0' ? type : record.szType);
  nx_copy_text(slot.szLang, record.szLang);
  nx_copy_text(slot.szSpeaker, record.szSpeaker);
  // The speaker is stored in lower case; NXEngine_Init lowers the requested name too, so lookups
  // compare like with like.
  nx_lower_in_place(slot.szSpeaker);
  nx_copy_text(slot.szVendor, record.szVendor);
  nx_copy_text(slot.szISOCode, record.szISOCode);
  slot.nSamplingRate = record.nSamplingRate;
  // Only qw takes its version from the record here; AskEngineForDetails later asks px and qw
  // engines and may replace it.
  if (IsQwVendor(slot.szVendor)) nx_copy_text(slot.szVersion, record.szVersion);
  // bInUse is set only once both paths have fit, so a slot that fails here is never marked in use.
  slot.bInUse = 1;
  return true;
}

// Version, rate and build date as the engine reports them.
void AskEngineForDetails(int index, NX_ENGINE_SLOT& slot) {
  // px is asked for version, rate and build date, qw for the version only, and every other vendor
  // gets "unknown".
  const bool px = nx_equal_ignore_case(slot.szVendor, "px");
  if ((px || IsQwVendor(slot.szVendor))) {
    if (NXEngine_GetVersion(index, slot.szVersion) != 0) nx_copy_text(slot.szVersion, "unknown");
  } else {
    nx_copy_text(slot.szVersion, "unknown");
  }
  if (!px || slot.nx.lpNX_GetTTSInfo == nullptr) return;
  int rate = 0;
  // The rate is replaced only when the engine answers 0 with a positive rate; otherwise the
  // installed record's rate stays.
  if (slot.nx.lpNX_GetTTSInfo(NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, 4) == 0 && rate > 0) {
    slot.nSamplingRate = rate;
  }
  // The buffer is zero-initialized and one byte longer than the size the engine is told it may
  // fill.
  char build_date[NXAPI_BUILD_DATE_SIZE + 1] = {};
  if (slot.nx.lpNX_GetTTSInfo(NX_TTSINFO_BUILD_DATE, build_date,
                              reinterpret_cast<int*>(build_date), NXAPI_BUILD_DATE_SIZE) == 0) {
    // The text is cut at the last byte the engine was given, so it fits szBuildDate, which is
    // NXAPI_BUILD_DATE_SIZE bytes.
    build_date[NXAPI_BUILD_DATE_SIZE - 1] = '\0';
    nx_copy_text(slot.szBuildDate, build_date);
  }
}

int CreateSlotLocked(const ENGINE_INFO* record, const char* type, const char* libPath,
                     const char* dataPath) {
  // New slots come only from the counter. A slot freed by NXEngine_Exit below the counter is not
  // handed out again until NXEngine_ResetSlotCounter sets the counter back to 0.
  if (g_Process.nEngineSlotCounter >= NX_MAX_ENGINE_SLOT) {
    NXLOG_E("%s : all %d engine slots are taken, [%s] is not bound", "NXEngine_Init",
            NX_MAX_ENGINE_SLOT, record->szSpeaker);
    return NXENGINE_INIT_ERROR;
  }
  const ENGINE_INFO* installed =
      NXENGINE_GETINSTALLINFO_EX(record->szSpeaker, type, libPath, dataPath);
  if (installed == nullptr) return NXENGINE_INIT_ERROR;
  // The caller's paths win; empty ones fall back to the installed record's. Without a data path
  // from either one, the call fails.
  if (dataPath == nullptr || dataPath[0] == '\0') dataPath = installed->pszDataPath;
  if (dataPath == nullptr || dataPath[0] == '\0') return NXENGINE_INVALID_PARAM_ERROR;
  if (libPath == nullptr || libPath[0] == '\0') libPath = installed->pszLibPath;

  const int index = g_Process.nEngineSlotCounter;
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[index];
  // The slot is cleared before filling and again on failure. A failed create therefore leaves the
  // slot free and the counter unchanged, so the next create uses the same index.
  ClearSlot(slot);
  if (!FillSlot(slot, *installed, type, libPath, dataPath) || !InitEngine(index, installed->szLang)) {
    ClearSlot(slot);
    return NXENGINE_INIT_ERROR;
  }
  // nSlotIndex is set only after the library is bound; until then it stays -1, the free marker.
  slot.nSlotIndex = index;
  slot.nMaxChannel = NX_MAX_CHANNEL;
  slot.nEmphasis = -1;
  AskEngineForDetails(index, slot);
  slot.nThreadCount = 0;
  // This is decided after AskEngineForDetails because it depends on the version the engine
  // reported.
  slot.bNewSyncStructure = HasNewSyncStructure(slot.szVendor, slot.szVersion);
  NXLOG_I("%s : %d, %s, %s, %s, %s, %d, %s, %s", "NXEngine_Init", index, slot.szSpeaker,
          slot.szType, slot.szLibPath, slot.szDataPath, slot.nSamplingRate, slot.szVersion,
          slot.szVendor);
  // The counter advances only when a slot has been fully created.
  ++g_Process.nEngineSlotCounter;
  return index;
}

// Every qw slot binds the one wrapper library (the same library handle) and
// each binding set the wrapper up; its global state is shared, so it is put
// down only with the last slot that uses it.
bool WrapperUsedByAnotherSlot(const NX_ENGINE_SLOT& slot) {
  // A slot without a library handle shares nothing.
  if (slot.hLib == nullptr) return false;
  for (const NX_ENGINE_SLOT& other : g_Process.EngineSlots) {
    // Matching is by library handle, so any other in-use qw slot from the same library keeps the
    // wrapper's global state up.
    if (&other != &slot && other.bInUse && other.hLib == slot.hLib && IsQwVendor(other.szVendor)) {
      return true;
    }
  }
  return false;
}

// Puts the voice database down and releases what the slot holds in the
// engine; the caller holds the engine lock.
void ShutDownEngineLocked(NX_ENGINE_SLOT& slot) {
  const bool qw = IsQwVendor(slot.szVendor);
  // Other families unload by speaker index and only when loaded. For qw the voice goes through the
  // wrapper's global handle whatever bLoaded says.
  if (slot.bLoaded && !qw && slot.nx.lpNX_UNLOADTTS != nullptr) {
    slot.nx.lpNX_UNLOADTTS(NXEngine_SpeakerIndex(slot));
  }
  if (qw) {
    if (slot.hQwGlobal != nullptr && slot.qw.qwwrapper_UNLOADTTS != nullptr) {
      slot.qw.qwwrapper_UNLOADTTS(slot.hQwGlobal, QW_UNLOAD_VOICE);
    }
    slot.hQwGlobal = nullptr;
    // This slot is still in use here, but WrapperUsedByAnotherSlot skips it, so Uninit runs only
    // when no other qw slot shares the handle.
    if (slot.qw.qwwrapper_GLOBAL_Uninit != nullptr && !WrapperUsedByAnotherSlot(slot)) {
      slot.qw.qwwrapper_GLOBAL_Uninit();
    }
  }
  // The slot is marked not loaded for every family, even when no unload entry was bound.
  slot.bLoaded = 0;
}

// All slots are checked, not only those below the counter.
bool AnySlotBound() {
  for (const NX_ENGINE_SLOT& slot : g_Process.EngineSlots) {
    if (slot.bBound) return true;
  }
  return false;
}

}  // namespace

bool IsQwVendor(const char* vendor) { return vendor != nullptr && nx_equal_ignore_case(vendor, "qw"); }

// bBound is set only by InitEngine after every required entry point resolved, so a slot whose
// library failed to bind is never returned.
NX_ENGINE_SLOT* NXEngine_BoundSlot(int slot, int* error) {
  if (slot < 0 || slot >= NX_MAX_ENGINE_SLOT) {
    *error = NXENGINE_INVALID_PARAM_ERROR;
    return nullptr;
  }
  NX_ENGINE_SLOT& record = g_Process.EngineSlots[slot];
  if (!g_Process.bEngineTableInitialized || !record.bInUse || !record.bBound) {
    *error = NXENGINE_INIT_ERROR;
    return nullptr;
  }
  return &record;
}

int NXEngine_SpeakerIndex(const NX_ENGINE_SLOT& slot) {
  // For example, 205 gives 5, 100 gives 0, 0 gives 0 and -3 gives -1.
  if (slot.nSpeakerID > 0) return slot.nSpeakerID % 100;
  return slot.nSpeakerID == 0 ? 0 : -1;
}

void NXEngine_ResetSlotCounter() { g_Process.nEngineSlotCounter = 0; }

int NXEngine_Init(const ENGINE_INFO* record, const char* type, const char* libPath,
                  const char* dataPath, const char* /*extra: engines take it at load*/) {
  if (record == nullptr) return NXENGINE_INVALID_PARAM_ERROR;
  // The table is set up on first use, before the engine lock is taken.
  if (!g_Process.bEngineTableInitialized) SetUpTable();
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  // A lower-case copy of the speaker, so the lookup matches the lower-case names FillSlot stores.
  char speaker[NXAPI_SPEAKER_SIZE];
  nx_copy_text(speaker, record->szSpeaker);
  nx_lower_in_place(speaker);
  const int reused = FindReusableSlotLocked(speaker, type, libPath);
  // The result is either a reusable slot index or the already-loaded error; only -1 goes on to
  // create a new slot.
  if (reused != -1) return reused;
  return CreateSlotLocked(record, type, libPath, dataPath);
}

int NXEngine_Exit(int slot_index) {
  if (slot_index < 0 || slot_index >= NX_MAX_ENGINE_SLOT || !g_Process.bEngineTableInitialized) {
    return NXENGINE_INVALID_PARAM_ERROR;
  }
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  NXLOG_T("%s : %s, %d, %d", "NXEngine_Exit", slot.szSpeaker, slot_index, slot.bLoaded);
  if (!slot.bInUse) return NXENGINE_INIT_ERROR;
  // Channels are abandoned only for a loaded slot, and before the engine lock is taken.
  if (slot.bLoaded) nxengine_abandon_channels_of(slot_index);
  {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    ShutDownEngineLocked(slot);
    // The library is closed after ShutDownEngineLocked, so the unload and wrapper entries are
    // still callable while it runs.
    if (slot.hLib != nullptr) windlfcn::dlclose(slot.hLib);
    ClearSlot(slot);
  }
  // Once no slot is bound, the table flag drops and the next NXEngine_Init rebuilds the whole
  // table.
  if (!AnySlotBound()) TearDownTable();
  return 0;
}

int NXEngine_GetVersion(int slot_index, char* out) {
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  char version[NXAPI_ENGINE_VERSION_SIZE] = {};
  // qw asks the wrapper to fill a zeroed buffer and forces a terminating zero into its last byte.
  if (IsQwVendor(slot.szVendor)) {
    if (slot.qw.qwwrapper_GetVersion == nullptr ||
        slot.qw.qwwrapper_GetVersion(version, sizeof version) != 0) {
      return -1;
    }
    version[sizeof version - 1] = '\0';
  } else {
    const int* parts[] = {slot.nx.lpNX_gVersionFirst, slot.nx.lpNX_gVersionSecond,
                          slot.nx.lpNX_gVersionThird, slot.nx.lpNX_gVersionFourth};
    for (const int* part : parts) {
      if (part == nullptr || *part == NX_VERSION_UNAVAILABLE) return -1;
    }
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", *parts[0], *parts[1], *parts[2], *parts[3]);
  }
  // All NXAPI_ENGINE_VERSION_SIZE bytes are copied, zero padding included, so out must hold the
  // whole field.
  std::memcpy(out, version, sizeof version);
  return 0;
}

int NXEngine_CopyVersionInfo(const char (&version)[NXAPI_ENGINE_VERSION_SIZE], int* out, int size) {
  if (out == nullptr) return NXENGINE_INVALID_PARAM_ERROR;
  auto* bytes = reinterpret_cast<char*>(out);
  // The zero is searched for only in the first size-1 bytes; if none is found there, the text
  // counts as size-1 bytes long.
  const void* end = std::memchr(version, '\0', sizeof version - 1);
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - version) : sizeof version - 1;
  const int needed = static_cast<int>(length) + 1;
  if (size >= needed) {
    // Callers have always been given the whole zero-filled field when they
    // had room for it.
    const std::size_t field = std::min(static_cast<std::size_t>(size), sizeof version);
    // With size 64, min gives 20, so all 20 bytes are cleared and then 8 are copied; with size 9,
    // only 9 bytes are cleared.
    std::memset(bytes, 0, field);
    std::memcpy(bytes, version, length);
    return 0;
  }
  NXLOG_W("%s : version information needs %d bytes, %d given", "NXEngine_GetTTSInfo", needed, size);
  if (size > 0) {
    std::memcpy(bytes, version, static_cast<std::size_t>(size) - 1);
    bytes[size - 1] = '\0';
  }
  return needed;
}

namespace {

// "3.12.5.0" into four numbers; "x" counts as 100, missing parts as 0.
void SplitVersion(const char* version, int (&parts)[4]) {
  const char* cursor = version;
  for (int& part : parts) {
    part = 0;
    // Once the text has ended, the remaining parts stay 0; "3.12" gives 3, 12, 0, 0.
    if (*cursor == '\0') continue;
    if (*cursor == 'x' || *cursor == 'X') {
      part = 100;
      ++cursor;
    } else {
      // strtol moves the cursor past the digits; without digits the part is 0 and the cursor
      // stays, and the loop below then skips to the next dot.
      part = static_cast<int>(std::strtol(cursor, const_cast<char**>(&cursor), 10));
    }
    while (*cursor != '\0' && *cursor != '.') ++cursor;
    if (*cursor == '.') ++cursor;
  }
}

}  // namespace

// Returns 1 for qw whatever the version, 0 without a vendor or a version, and otherwise 1 only
// when the version is at least 3.12.5.0.
int HasNewSyncStructure(const char* vendor, const char* version) {
  if (vendor == nullptr || vendor[0] == '\0') {
    NXLOG_I("%s (0) : szVender = NULL", "HasNewSyncStructure");
    return 0;
  }
  if (version == nullptr || version[0] == '\0') {
    NXLOG_I("%s (0) : szVersion = NULL", "HasNewSyncStructure");
    return 0;
  }
  if (IsQwVendor(vendor)) {
    NXLOG_I("%s (1) : szVender = qw", "HasNewSyncStructure");
    return 1;
  }
  int have[4];
  int first_new[4];
  SplitVersion(version, have);
  SplitVersion("3.12.5.0", first_new);
  int result = 1;
  for (int i = 0; i < 4; ++i) {
    if (have[i] != first_new[i]) {
      // "3.11.x" splits to 3, 11, 100, 0 and differs at the second part, where 11 < 12 gives 0;
      // "3.12.x" gives 100 > 5 at the third part, which gives 1.
      result = have[i] > first_new[i] ? 1 : 0;
      break;
    }
  }
  NXLOG_I("%s (%d) : %s, %d.%d.%d.%d", "HasNewSyncStructure", result, version, have[0], have[1],
          have[2], have[3]);
  return result;
}

int NXEngine_GetTTSInfo(int slot_index, int id, char* data, int* out, int size) {
  NXLOG_T("%s : %d, %d", "NXEngine_GetTTSInfo", slot_index, id);
  if (!g_Process.bEngineTableInitialized) return NXENGINE_INIT_ERROR;
  if (slot_index < 0 || slot_index >= NX_MAX_ENGINE_SLOT || !g_Process.EngineSlots[slot_index].bInUse) {
    return NXENGINE_ID_NOTFOUND_ERROR;
  }
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  // Ids 99 and 2 are answered from the slot without asking the engine; 99 uses the version stored
  // when the slot was created.
  if (id == 99) return NXEngine_CopyVersionInfo(slot.szVersion, out, size);
  if (id == 2) {
    if (out == nullptr) return NXENGINE_INVALID_PARAM_ERROR;
    *out = slot.nMaxChannel;
    return 0;
  }
  // For qw, every other id goes to the wrapper helper.
  if (IsQwVendor(slot.szVendor)) return nxengine_qw_tts_info(slot, id, data, out, size);
  if (slot.nx.lpNX_GetTTSInfo == nullptr) return NXENGINE_INIT_ERROR;
  const int engine_result = slot.nx.lpNX_GetTTSInfo(id, data, out, size);
  // Engine failures are moved below -190: an engine result of 3 becomes -193, and -1 becomes -189.
  return engine_result == 0 ? 0 : -190 - engine_result;
}

int NXEngine_GetSyncMaxWordNum(int slot_index, const char* speaker, const char* type) {
  // A negative slot means the slot is looked up by speaker and type.
  if (slot_index < 0) {
    slot_index = NXEngine_GetEngineID(speaker, type);
    if (slot_index < 0) return NXENGINE_INVALID_PARAM_ERROR;
  }
  if (slot_index >= NX_MAX_ENGINE_SLOT) return NXENGINE_ID_NOTFOUND_ERROR;
  int error = 0;
  NX_ENGINE_SLOT* slot = NXEngine_BoundSlot(slot_index, &error);
  if (slot == nullptr) return error;
  // qw gets a fixed count and the engine is never asked.
  if (IsQwVendor(slot->szVendor)) return kQwSyncMaxWords;
  // Asking means making and freeing a whole sync record, which costs more
  // than the rest of a request's start: the answer is kept.
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  // The check runs under the lock, so callers that arrive together make only one sync record.
  if (slot->nSyncMaxWords > 0) return slot->nSyncMaxWords;
  if (slot->nx.lpNX_AllocSyncInfo_New == nullptr) return 0;
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(slot->nx.lpNX_AllocSyncInfo_New());
  if (sync == nullptr) return 0;
  const int max_words = sync->nMaxWordNum;
  if (slot->nx.lpNX_FreeSyncInfo_New != nullptr) slot->nx.lpNX_FreeSyncInfo_New(sync);
  // A non-positive answer is returned but not kept, so the next call asks the engine again.
  if (max_words > 0) slot->nSyncMaxWords = max_words;
  return max_words;
}

namespace {

enum class SlotNeed { kBound, kLoaded };

bool SlotMatches(const NX_ENGINE_SLOT& slot, SlotNeed need, const char* speaker, const char* type) {
  if (!slot.bInUse || !slot.bBound || (need == SlotNeed::kLoaded && !slot.bLoaded)) return false;
  // Speaker names are compared exactly; slots store them in lower case, so a name with upper case
  // never matches, and neither does a null one.
  if (speaker == nullptr || std::strcmp(slot.szSpeaker, speaker) != 0) return false;
  return type == nullptr || type[0] == '\0' || std::strcmp(slot.szType, type) == 0;
}

// The lowest matching index wins. not_found is returned when the table is not set up or nothing
// matches.
template <typename Extra>
int FindSlot(SlotNeed need, const char* speaker, const char* type, int not_found, Extra extra) {
  if (!g_Process.bEngineTableInitialized) return not_found;
  for (int i = 0; i < NX_MAX_ENGINE_SLOT; ++i) {
    if (SlotMatches(g_Process.EngineSlots[i], need, speaker, type) && extra(g_Process.EngineSlots[i])) return i;
  }
  return not_found;
}

bool AnySlot(const NX_ENGINE_SLOT&) { return true; }

}  // namespace

int NXEngine_GetEngineID(const char* speaker, const char* type) {
  return FindSlot(SlotNeed::kBound, speaker, type, NXENGINE_INVALID_PARAM_ERROR, AnySlot);
}

int NXEngine_GetEngineIDEx(const char* speaker, const char* type, const char* lang) {
  return FindSlot(SlotNeed::kBound, speaker, type, NXENGINE_GET_INFO_ERROR, [lang](const NX_ENGINE_SLOT& slot) {
    // A null language accepts any slot.
    return lang == nullptr || std::strcmp(slot.szLang, lang) == 0;
  });
}

int NXEngine_GetEngineIDExt(const char* speaker, const char* type, int samplingRate) {
  return FindSlot(SlotNeed::kBound, speaker, type, NXENGINE_GET_INFO_ERROR,
                  [samplingRate](const NX_ENGINE_SLOT& slot) { return slot.nSamplingRate == samplingRate; });
}

int NXEngine_GetLoadedEngineID(const char* speaker, const char* type) {
  return FindSlot(SlotNeed::kLoaded, speaker, type, NXENGINE_INVALID_PARAM_ERROR, AnySlot);
}

int NXEngine_IsLoadedEx(const char* speaker, const char* type, const char* lang) {
  const int slot = NXEngine_GetEngineIDEx(speaker, type, lang);
  // The result is 0 when no slot matches; otherwise it is that slot's load state.
  return slot < 0 ? 0 : g_Process.EngineSlots[slot].bLoaded;
}

/*
 * Loads and unloads user dictionaries and configurations in numbered slots of one bound engine.
 * Each public function builds a LoadRequest, or a table and a variant, for Load or Unload. Those
 * find the engine with NXEngine_BoundSlot, take the user-dictionary lock, pick the table's codes
 * and slot accessors through RulesOf, and call the module through CallLoad or CallUnload under the
 * engine lock nested inside. CallLoad and CallUnload choose between the nx entry points and the qw
 * wrapper, which needs the engine's hQwGlobal handle. A slot is marked loaded only when the engine
 * reports success, and it is freed after every unload except one whose entry point is missing.
 */
#include "linguistic/nxengine_user_dict.h"

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "linguistic/nxuserdict_slots.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi_errors.h"
#include "platform/paths.h"

namespace {

// What one of the eight calls works on.
enum class UserTable { kDictionary, kConfiguration };
enum class Variant { kPlain, kExt };

// An engine's own load success.
constexpr int kEngineLoaded = 1;
// An engine's answer to unloading a slot it does not hold.
constexpr int kEngineNotHeld = -1;
// What a qw slot without its wrapper handle stands for in the unload log.
constexpr int kQwNoHandle = -899;
// A configuration entry point the engine does not export.
constexpr int kMissingEntryPoint = NX_LOADTTS_ERROR_PCM_DB;
// nx results r arrive as r - 150 (dictionaries) and r - 160 (configurations).
constexpr int kDictResultBase = 150;
// Only nx results are shifted: an nx dictionary load answering 0, which is not kEngineLoaded,
// comes back as -150, and a configuration one answering -7 comes back as -167.
constexpr int kConfigResultBase = 160;

// The per-table codes and accessors, so that Load, Unload and LogUnload serve both tables with one
// body; get_flag and set_info read and write one slot of that table.
struct TableRules {
  int load_fail;
  int invalid_index;
  int index_busy;
  int result_base;
  const char* unload_name;  // "UnloadUserDict" / "UnloadUserConfig" in log lines
  const char* copy_name;    // "CopyDict" / "CopyConfig"
  int (*get_flag)(int);
  int (*set_info)(int, int, const char*);
};

const TableRules& RulesOf(UserTable table) {
  static const TableRules dictionary{NX_LOAD_USERDICT_ERROR_LOAD_FAIL,
                                     NX_LOAD_USERDICT_ERROR_INVALID_INDEX,
                                     NX_LOAD_USERDICT_ERROR_INDEX_BUSY,
                                     kDictResultBase,
                                     "UnloadUserDict",
                                     "CopyDict",
                                     get_user_dict_flag,
                                     set_user_dict_info};
  static const TableRules configuration{NX_LOAD_USERCONFIG_ERROR_LOAD_FAIL,
                                        NX_LOAD_USERCONFIG_ERROR_INVALID_INDEX,
                                        NX_LOAD_USERCONFIG_ERROR_INDEX_BUSY,
                                        kConfigResultBase,
                                        "UnloadUserConfig",
                                        "CopyConfig",
                                        get_user_config_flag,
                                        set_user_config_info};
  return table == UserTable::kDictionary ? dictionary : configuration;
}

struct LoadRequest {
  UserTable table;
  Variant variant;
  int slot;
  const char* path;
  const void* buffer;
  int size;
};

// The qw configuration stems were bound through the nx list but take the
// wrapper handle first: the pointer is read back as what it really is.
template <typename QwFunc, typename NxFunc>
QwFunc AsQw(NxFunc entry) {
  return reinterpret_cast<QwFunc>(reinterpret_cast<void (*)()>(entry));
}

// Only the Ext variant can load from memory, and only with a non-null buffer of at least 1 byte;
// Ext with size 0 falls back to the path checks.
bool FromBuffer(const LoadRequest& request) {
  return request.variant == Variant::kExt && request.buffer != nullptr && request.size >= 1;
}

// The module's answer to a load; kMissingEntryPoint when it has no entry
// point for it. Called under the engine lock.
int CallLoad(NX_ENGINE_SLOT& engine, const LoadRequest& r) {
  // Configuration entry points that are null give kMissingEntryPoint rather than a call; the qw
  // family also needs hQwGlobal, which it passes first.
  const bool ext = r.variant == Variant::kExt;
  if (!IsQwVendor(engine.szVendor)) {
    const NX_ENGINE_ENTRIES& nx = engine.nx;
    if (r.table == UserTable::kDictionary) {
      return ext ? nx.lpNX_LOAD_UserDict_EXT(r.slot, r.path, r.buffer, r.size) : nx.lpNX_LOAD_UserDict(r.slot, r.path);
    }
    if (ext)
      return nx.lpNX_LOAD_UserConfig_EXT != nullptr ? nx.lpNX_LOAD_UserConfig_EXT(r.slot, r.path, r.buffer, r.size)
                                                    : kMissingEntryPoint;
    return nx.lpNX_LOAD_UserConfig != nullptr ? nx.lpNX_LOAD_UserConfig(r.slot, r.path) : kMissingEntryPoint;
  }
  // This code is not kEngineLoaded, and Load returns qw answers unshifted, so it reaches the
  // caller as it is.
  if (engine.hQwGlobal == nullptr) return NXAPI_INVALID_ID_OR_THREAD_ERROR;
  QW_HANDLE handle = engine.hQwGlobal;
  if (r.table == UserTable::kDictionary) {
    if (ext) {
      auto load = engine.qw.qwwrapper_LOAD_UserDict_EXT;
      return load != nullptr ? load(handle, r.slot, r.path, r.buffer, r.size) : kMissingEntryPoint;
    }
    auto load = engine.qw.qwwrapper_LOAD_UserDict;
    return load != nullptr ? load(handle, r.slot, r.path) : kMissingEntryPoint;
  }
  if (ext) {
    if (engine.nx.lpNX_LOAD_UserConfig_EXT == nullptr) return kMissingEntryPoint;
    return AsQw<NX_LOAD_UserConfig_EXT_QW_FUNC>(engine.nx.lpNX_LOAD_UserConfig_EXT)(handle, r.slot, r.path, r.buffer,
                                                                                    r.size);
  }
  if (engine.nx.lpNX_LOAD_UserConfig == nullptr) return kMissingEntryPoint;
  return AsQw<NX_LOAD_UserConfig_QW_FUNC>(engine.nx.lpNX_LOAD_UserConfig)(handle, r.slot, r.path);
}

int Load(int engineSlot, LoadRequest request) {
  int error = 0;
  NX_ENGINE_SLOT* engine = NXEngine_BoundSlot(engineSlot, &error);
  if (engine == nullptr) return error;
  const TableRules& rules = RulesOf(request.table);
  // From a buffer the path is not checked at all; otherwise a null or non-writable path fails
  // before any lock is taken.
  if (!FromBuffer(request) && (request.path == nullptr || !platform::PathIsWritable(request.path))) {
    return rules.load_fail;
  }
  NxapiLock user_dict(NXAPI_LOCK_USER_DICT);
  // Clamped under the lock, so a slot of -5 is checked, loaded and recorded as slot 0.
  if (request.slot < 0) request.slot = 0;
  // The user-dictionary lock is held from this check to set_info, so two loads of one slot cannot
  // both find it free.
  const int flag = rules.get_flag(request.slot);
  if (flag < 0) return rules.invalid_index;
  if (flag == NX_USER_SLOT_LOADED) return rules.index_busy;
  int r;
  {
    NxapiLock engines(NXAPI_LOCK_ENGINE);
    r = CallLoad(*engine, request);
  }
  // A missing entry point is returned raw, without the table shift, and the slot stays as it was.
  if (r == kMissingEntryPoint) return r;
  // Only the exact value 1 counts as success; the slot is then marked loaded with the request's
  // path, which may be null for a buffer load.
  if (r == kEngineLoaded) {
    rules.set_info(request.slot, NX_USER_SLOT_LOADED, request.path);
    return 0;
  }
  return IsQwVendor(engine->szVendor) ? r : r - rules.result_base;
}

// The module's answer to an unload; kQwNoHandle for a qw slot without its
// wrapper handle (the wrapper is not called), kMissingEntryPoint as above.
int CallUnload(NX_ENGINE_SLOT& engine, UserTable table, Variant variant, int slot) {
  // Unlike a load, a qw slot without hQwGlobal does not stop the unload: kQwNoHandle goes to the
  // log and the slot is still freed.
  const bool ext = variant == Variant::kExt;
  if (!IsQwVendor(engine.szVendor)) {
    const NX_ENGINE_ENTRIES& nx = engine.nx;
    if (table == UserTable::kDictionary) return ext ? nx.lpNX_UNLOAD_UserDict_EXT(slot) : nx.lpNX_UNLOAD_UserDict(slot);
    if (ext) return nx.lpNX_UNLOAD_UserConfig_EXT != nullptr ? nx.lpNX_UNLOAD_UserConfig_EXT(slot) : kMissingEntryPoint;
    return nx.lpNX_UNLOAD_UserConfig != nullptr ? nx.lpNX_UNLOAD_UserConfig(slot) : kMissingEntryPoint;
  }
  if (engine.hQwGlobal == nullptr) return kQwNoHandle;
  QW_HANDLE handle = engine.hQwGlobal;
  if (table == UserTable::kDictionary) {
    auto unload = ext ? engine.qw.qwwrapper_UNLOAD_UserDict_EXT : engine.qw.qwwrapper_UNLOAD_UserDict;
    return unload != nullptr ? unload(handle, slot) : kMissingEntryPoint;
  }
  if (ext) {
    if (engine.nx.lpNX_UNLOAD_UserConfig_EXT == nullptr) return kMissingEntryPoint;
    return AsQw<NX_UNLOAD_UserConfig_EXT_QW_FUNC>(engine.nx.lpNX_UNLOAD_UserConfig_EXT)(handle, slot);
  }
  if (engine.nx.lpNX_UNLOAD_UserConfig == nullptr) return kMissingEntryPoint;
  return AsQw<NX_UNLOAD_UserConfig_QW_FUNC>(engine.nx.lpNX_UNLOAD_UserConfig)(handle, slot);
}

// Only a plain dictionary unload logs engine failures at error level; the other three log them as
// warnings, and kEngineNotHeld always gets the re-unload warning.
void LogUnload(const TableRules& rules, bool errors_at_error_level, int slot, int r) {
  if (r == kEngineLoaded) {
    NXLOG_I("%s(%d) : %d", rules.unload_name, slot, r);
  } else if (r == kEngineNotHeld) {
    NXLOG_W("Check ReUnload From %s!!! %s(%d) : %d", rules.copy_name, rules.unload_name, slot, r);
  } else if (errors_at_error_level) {
    NXLOG_E("Error!!! %s(%d) : %d", rules.unload_name, slot, r);
  } else {
    NXLOG_W("Error!!! %s(%d) : %d", rules.unload_name, slot, r);
  }
}

// No get_flag check is made, so unloading a free slot still calls the engine and frees the slot
// again; a negative slot acts on slot 0.
int Unload(int engineSlot, UserTable table, Variant variant, int slot) {
  int error = 0;
  NX_ENGINE_SLOT* engine = NXEngine_BoundSlot(engineSlot, &error);
  if (engine == nullptr) return error;
  const TableRules& rules = RulesOf(table);
  NxapiLock user_dict(NXAPI_LOCK_USER_DICT);
  if (slot < 0) slot = 0;
  int r;
  {
    NxapiLock engines(NXAPI_LOCK_ENGINE);
    r = CallUnload(*engine, table, variant, slot);
  }
  if (r == kMissingEntryPoint) return r;
  LogUnload(rules, table == UserTable::kDictionary && variant == Variant::kPlain, slot, r);
  // Freed whatever the engine said: a slot the engine does not hold must
  // not stay taken in the table for ever.
  rules.set_info(slot, NX_USER_SLOT_FREE, "");
  return 0;
}

}  // namespace

// The plain variants pass a null buffer and size 0, so FromBuffer is false and the path must pass
// the file check.
int NXEngine_LoadUserDict(int engineSlot, int slot, const char* path) {
  return Load(engineSlot, {UserTable::kDictionary, Variant::kPlain, slot, path, nullptr, 0});
}

int NXEngine_LoadUserDictExt(int engineSlot, int slot, const char* path, const void* buffer, int size) {
  return Load(engineSlot, {UserTable::kDictionary, Variant::kExt, slot, path, buffer, size});
}

int NXEngine_LoadUserConfig(int engineSlot, int slot, const char* path) {
  return Load(engineSlot, {UserTable::kConfiguration, Variant::kPlain, slot, path, nullptr, 0});
}

int NXEngine_LoadUserConfigExt(int engineSlot, int slot, const char* path, const void* buffer, int size) {
  return Load(engineSlot, {UserTable::kConfiguration, Variant::kExt, slot, path, buffer, size});
}

int NXEngine_UnloadUserDict(int engineSlot, int slot) {
  return Unload(engineSlot, UserTable::kDictionary, Variant::kPlain, slot);
}

int NXEngine_UnloadUserDictExt(int engineSlot, int slot) {
  return Unload(engineSlot, UserTable::kDictionary, Variant::kExt, slot);
}

int NXEngine_UnloadUserConfig(int engineSlot, int slot) {
  return Unload(engineSlot, UserTable::kConfiguration, Variant::kPlain, slot);
}

int NXEngine_UnloadUserConfigExt(int engineSlot, int slot) {
  return Unload(engineSlot, UserTable::kConfiguration, Variant::kExt, slot);
}

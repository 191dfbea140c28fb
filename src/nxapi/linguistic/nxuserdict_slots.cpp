/*
 * Holds two fixed tables of slots, one for dictionaries and one for configurations; each slot is a
 * flag and a copied path. The same three helpers serve both tables, and the public functions only
 * pick a table. Each helper takes the user-dictionary lock just around the slot access and logs
 * outside it. Nothing ties a slot to its user, so finding an idle slot and then claiming it with
 * set_user_dict_info are two separate steps.
 */
#include "linguistic/nxuserdict_slots.h"

#include <initializer_list>

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"

namespace {

struct USER_SLOT {
  int flag;
  char path[NXAPI_USER_SLOT_PATH_SIZE];
};

struct USER_SLOT_TABLE {
  const char* get_name;  // names of the accessors, for their log lines
  const char* set_name;
  USER_SLOT slots[NXAPI_USER_SLOT_COUNT];
};

// Start all free and are never reset while the process runs.
USER_SLOT_TABLE g_UserDictSlots{"get_user_dict_flag", "set_user_dict_info", {}};
USER_SLOT_TABLE g_UserConfigSlots{"get_user_config_flag", "set_user_config_info", {}};

// Checked before any lock is taken, so a bad index is logged and rejected without touching the
// lock.
bool InTable(int slot) { return slot >= 0 && slot < NXAPI_USER_SLOT_COUNT; }

int GetFlag(const USER_SLOT_TABLE& table, int slot) {
  if (!InTable(slot)) {
    NXLOG_E("%s(%d) : error", table.get_name, slot);
    return -1;
  }
  NxapiLock lock(NXAPI_LOCK_USER_DICT);
  return table.slots[slot].flag;
}

int SetInfo(USER_SLOT_TABLE& table, int slot, int flag, const char* path) {
  if (!InTable(slot)) {
    NXLOG_E("%s(%d) : error", table.set_name, slot);
    return -1;
  }
  {
    NxapiLock lock(NXAPI_LOCK_USER_DICT);
    table.slots[slot].flag = flag;
    nx_copy_text(table.slots[slot].path, path);
  }
  // Logged after the lock is released, with the flag exactly as stored.
  NXLOG_I("%s(%d) : %d", table.set_name, slot, flag);
  return flag;
}

bool CopyPath(const USER_SLOT_TABLE& table, int slot, char* out, int size) {
  if (!InTable(slot) || out == nullptr || size <= 0) return false;
  NxapiLock lock(NXAPI_LOCK_USER_DICT);
  nx_copy_text(out, static_cast<std::size_t>(size), table.slots[slot].path);
  return true;
}

}  // namespace

int get_user_dict_flag(int slot) { return GetFlag(g_UserDictSlots, slot); }
int set_user_dict_info(int slot, int flag, const char* path) { return SetInfo(g_UserDictSlots, slot, flag, path); }
int get_user_config_flag(int slot) { return GetFlag(g_UserConfigSlots, slot); }
int set_user_config_info(int slot, int flag, const char* path) { return SetInfo(g_UserConfigSlots, slot, flag, path); }

bool nxuserdict_slot_path(int slot, char* out, int size) { return CopyPath(g_UserDictSlots, slot, out, size); }
bool nxuserconfig_slot_path(int slot, char* out, int size) { return CopyPath(g_UserConfigSlots, slot, out, size); }

int NXEngine_GetIdleDictIdx() {
  int found = -1;
  {
    NxapiLock lock(NXAPI_LOCK_USER_DICT);
    // Scans downward and stops before 0. With 1023 and 1022 loaded and 1021 free, the result is
    // 1021.
    for (int slot = NXAPI_USER_SLOT_COUNT - 1; slot >= 1; --slot) {
      if (g_UserDictSlots.slots[slot].flag == NX_USER_SLOT_FREE) {
        found = slot;
        break;
      }
    }
  }
  if (found < 0) {
    NXLOG_E("%s(%d) : error", "NXEngine_GetIdleDictIdx", found);
  } else {
    NXLOG_W("%s(%d)", "NXEngine_GetIdleDictIdx", found);
  }
  return found;
}

void nxuserdict_slots_reset() {
  NxapiLock lock(NXAPI_LOCK_USER_DICT);
  for (USER_SLOT_TABLE* table : {&g_UserDictSlots, &g_UserConfigSlots}) {
    // Value-initialising zeroes the flag, which is NX_USER_SLOT_FREE, and empties the path.
    for (USER_SLOT& slot : table->slots) slot = USER_SLOT{};
  }
}

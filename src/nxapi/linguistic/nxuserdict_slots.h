// The two process-wide slot tables of user dictionaries and user
// configurations: whether a slot number is in use and with which file. A
// slot number is the same for every engine; the tables do not record which
// engine holds it.
//
// Every accessor takes the user-dictionary lock itself (it is re-entrant,
// so the engine-side loads call them while holding it).
#pragma once

#include "nxapi/nxapi_user_dict.h"

#define NX_USER_SLOT_FREE 0
#define NX_USER_SLOT_LOADED 1

// The flag of a dictionary slot (0 free, 1 loaded), or -1 for an index
// outside 0..1023 (logged).
int get_user_dict_flag(int slot);

// Records `flag` and `path` (empty for null; at most 255 bytes kept) for a
// dictionary slot; the flag, or -1 for an index outside 0..1023 (logged).
int set_user_dict_info(int slot, int flag, const char* path);

// The same two on the configuration table.
int get_user_config_flag(int slot);
int set_user_config_info(int slot, int flag, const char* path);

// The path recorded for a slot into `out` (`size` bytes, bounded); false
// for an index outside the table.
bool nxuserdict_slot_path(int slot, char* out, int size);
bool nxuserconfig_slot_path(int slot, char* out, int size);

// The highest free dictionary slot from 1023 down to 1, or -1 when none is
// free. Slot 0 is never handed out. Nothing is reserved: callers hold the
// voice-list lock from taking the slot until its load has finished.
int NXEngine_GetIdleDictIdx();

// Empties both tables. The engine table calls it when it is set up anew:
// the modules that held the slots have been unloaded with the old table.
void nxuserdict_slots_reset();

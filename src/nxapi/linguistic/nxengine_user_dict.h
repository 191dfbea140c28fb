// The engine side of user dictionaries and configurations: checks, the slot
// tables and the call into the engine module of a bound slot, all under
// the user-dictionary lock.
#pragma once

// Loads: 0, or -112 / -111 for an engine slot out of range / not ready,
// -153 [-163] for a file that is missing or not writable (the engine is not
// called), -151 [-161] for a slot index above 1023, -152 [-162] for a slot
// already loaded, -121 for a configuration entry point the engine lacks,
// else the engine's failure r as r - 150 [r - 160] (nx family) or r (qw).
// A negative slot index acts on slot 0.
int NXEngine_LoadUserDict(int engineSlot, int slot, const char* path);
int NXEngine_LoadUserDictExt(int engineSlot, int slot, const char* path, const void* buffer, int size);
int NXEngine_LoadUserConfig(int engineSlot, int slot, const char* path);
int NXEngine_LoadUserConfigExt(int engineSlot, int slot, const char* path, const void* buffer, int size);

// Unloads: the slot is freed whatever the engine answers (its complaint is
// logged) and the result is 0; -112 / -111 as for loads, -121 for a missing
// configuration entry point.
int NXEngine_UnloadUserDict(int engineSlot, int slot);
int NXEngine_UnloadUserDictExt(int engineSlot, int slot);
int NXEngine_UnloadUserConfig(int engineSlot, int slot);
int NXEngine_UnloadUserConfigExt(int engineSlot, int slot);

/* User dictionaries and user configurations. The SDK does not read either:
 * it loads a file (or a buffer) into an engine module under a slot number,
 * and requests name the slot they want. Slot numbers are shared by every
 * engine. A user dictionary handle names a dictionary file that a voice
 * handle loads into a free slot for each of its requests. */
#ifndef NXAPI_USER_DICT_H
#define NXAPI_USER_DICT_H

#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;

#define NXAPI_USER_SLOT_COUNT 1024
#define NXAPI_USER_SLOT_PATH_SIZE 256

#define NXAPI_USERDICT_STATE_VALID 9
#define NXAPI_USERDICT_STATE_RELEASED (-1)

/* Room NXAPI_GetUserDictInfo needs: a handle's path is shorter than this. */
#define NXAPI_USERDICT_PATH_SIZE 1024

/* A user dictionary handle, owned by whoever created it. A released handle
 * is recognised by the SDK without being read again. */
typedef struct USER_DICT_INFO {
  int nState;    /* NXAPI_USERDICT_STATE_* */
  char* pszPath; /* the dictionary file, owned */
} USER_DICT_INFO;

/* Loading into and unloading from a slot of an engine: 0 or a negative
 * code (also stored as the process's last error). The Ext loads take the
 * dictionary or configuration from `buffer` when it is given with a
 * positive `size`; `path` may then be null. */
NXAPI_EXPORT int NXAPI_LoadUserDict(ENGINE_INFO* engine, int slot, const char* path);
NXAPI_EXPORT int NXAPI_LoadUserDictExt(ENGINE_INFO* engine, int slot, const char* path, const void* buffer, int size);
NXAPI_EXPORT int NXAPI_UnloadUserDict(ENGINE_INFO* engine, int slot);
NXAPI_EXPORT int NXAPI_UnloadUserDictExt(ENGINE_INFO* engine, int slot);
NXAPI_EXPORT int NXAPI_LoadUserConfig(ENGINE_INFO* engine, int slot, const char* path);
NXAPI_EXPORT int NXAPI_LoadUserConfigExt(ENGINE_INFO* engine, int slot, const char* path, const void* buffer, int size);
NXAPI_EXPORT int NXAPI_UnloadUserConfig(ENGINE_INFO* engine, int slot);
NXAPI_EXPORT int NXAPI_UnloadUserConfigExt(ENGINE_INFO* engine, int slot);

/* User dictionary handles. */
NXAPI_EXPORT USER_DICT_INFO* NXAPI_CreateUserDictHandle(const char* path);
NXAPI_EXPORT void NXAPI_ReleaseUserDictHandle(USER_DICT_INFO* dict);
NXAPI_EXPORT int NXAPI_SetUserDictHandle(VOICE_INFO* voice, USER_DICT_INFO* dict);
NXAPI_EXPORT USER_DICT_INFO* NXAPI_GetUserDictHandle(VOICE_INFO* voice);
/* `out` has room for NXAPI_USERDICT_PATH_SIZE bytes. */
NXAPI_EXPORT int NXAPI_GetUserDictInfo(USER_DICT_INFO* dict, char* out);
NXAPI_EXPORT int NXAPI_GetUserDictVersion(void);

#endif /* NXAPI_USER_DICT_H */

/* The speech SDK's exported interface. */
#ifndef NXAPI_H
#define NXAPI_H

#include "nxapi/nxapi_buffer.h"
#include "nxapi/nxapi_callbacks.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi/nxapi_events.h"
#include "nxapi/nxapi_gpc.h"
#include "nxapi/nxapi_handle.h"
#include "nxapi/nxapi_lexicon.h"
#include "nxapi/nxapi_sync.h"
#include "nxapi/nxapi_sync_queries.h"
#include "nxapi/nxapi_text_analysis.h"
#include "nxapi/nxapi_types.h"
#include "nxapi/nxapi_user_dict.h"

/* Bits of the missing-module mask returned by initialization. */
#define NX_MISSING_NXPLAY 0x1
/* Each module has its own hex digit, so the flags combine by OR and are tested by AND: a mask of
   0x1010 means nxsave and nxssml are both missing, and 0 means none is. */
#define NX_MISSING_NXSAVE 0x10
#define NX_MISSING_NXCONV 0x100
#define NX_MISSING_NXSSML 0x1000
#define NX_MISSING_NXEFFECT 0x10000

/* Byte counts for version text; NXAPI_GetVersion and NXAPI_GetVersionEx take only a pointer, so
   the caller's buffer must be large enough for the whole text. */
#define NXAPI_VERSION_SIZE 100
#define NXAPI_VERSION_EX_SIZE 1024

typedef struct VOICE_INFO VOICE_INFO;

/* Initialization, configuration and versions. */
NXAPI_EXPORT int NXAPI_Init(const char* workDir);
NXAPI_EXPORT int NXAPI_InitWithINI4Windows(const char* workDir);
NXAPI_EXPORT int NXAPI_Init4SAPI(const char* workDir);
NXAPI_EXPORT int NXAPI_Init4Embedded(const char* iniFile);
NXAPI_EXPORT int NXAPI_SetIniPath(const char* dir);
NXAPI_EXPORT int NXAPI_SetIniFile(const char* file);
NXAPI_EXPORT void NXAPI_SetTemporaryFolder(const char* dir);
NXAPI_EXPORT void NXAPI_Exit(void);
NXAPI_EXPORT void NXAPI_GetVersion(char* out);
NXAPI_EXPORT void NXAPI_GetVersionEx(char* out);
NXAPI_EXPORT int NXAPI_GetSSMLVersion(char* out);

/* Diagnostics. */
NXAPI_EXPORT void NXAPI_SetCallback4Log(VOICE_INFO* handle, NXAPI_LOG_CALLBACK callback);
/* The level is a threshold on the NXAPI_LOG_* scale: with NXAPI_LOG_WARN (3) only warn, error and
   fatal lines pass, and NXAPI_LOG_NONE (6) is above every line's level. */
NXAPI_EXPORT void NXAPI_SetCallback4LogFilter(VOICE_INFO* handle, int level);
/* Unlike the two calls above, this one takes no handle, so its callback is not bound to any voice
   handle. */
NXAPI_EXPORT void NXAPI_SetCallback4Engine(NXAPI_LOG_CALLBACK callback);
NXAPI_EXPORT void NXAPI_SetCallback4Memory(NXAPI_MEMORY_CALLBACK callback);
/* The four hooks have the same types as the nxsave and nxssml memory setters; memory from one hook
   must be released through the matching free hook. */
NXAPI_EXPORT void NXAPI_SetCallback4ExternalMemory(NXAPI_MALLOC_FUNC allocate,
                                                   NXAPI_CALLOC_FUNC allocateZeroed,
                                                   NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release);
NXAPI_EXPORT ERROR_INFO* NXAPI_GetLastErrorInfo(VOICE_INFO* handle);

/* Output rate of buffer and file output. */
NXAPI_EXPORT int NXAPI_SetOutputSampling(VOICE_INFO* handle, int rate);

#endif /* NXAPI_H */

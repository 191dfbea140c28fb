/* The SSML parser module: splits SSML text into voice segments for the
 * installed engines and reports errors in a fixed error block. */
#ifndef MODULES_NXSSML_H
#define MODULES_NXSSML_H

#include "modules/nxconv.h"
#include "nxapi/nxapi_callbacks.h"

#define NXSSML_MAX_ERRORS 10
#define NXSSML_ERROR_MESSAGE_SIZE 512

typedef struct NXSSML_ERROR_ENTRY {
  int32_t nLine;
  int32_t nColumn;
  int32_t nCode;
  int32_t nSeverity;
  char szMessage[NXSSML_ERROR_MESSAGE_SIZE];
} NXSSML_ERROR_ENTRY;

typedef struct NXSSML_ERROR_BLOCK {
  int32_t nCount;
  NXSSML_ERROR_ENTRY entries[NXSSML_MAX_ERRORS];
} NXSSML_ERROR_BLOCK;

NXAPI_CHECK_SIZE(NXSSML_ERROR_ENTRY, 528);
NXAPI_CHECK_SIZE(NXSSML_ERROR_BLOCK, 5284);

/* Parses `text` for one voice into segments (*segments, released with
 * px_ssml_ft_v3_free) and sync data (*syncData, released with
 * px_ssml_ft_v3_sync_free); returns the segment count, below 1 on failure. */
typedef int (*PX_SSML_FT_V3_FUNC)(const char* text, NXSSML_ERROR_BLOCK* errorBlock, void* engine,
                                  int samplingRate, const char* type, const char* language,
                                  const char* version, void** segments, void** syncData);
typedef void (*PX_SSML_FT_V3_FREE_FUNC)(void* segments);
typedef void (*PX_SSML_FT_V3_SYNC_FREE_FUNC)(void* syncData);
typedef int (*PX_SSML_FT_VERSION_FUNC)(char* out);
/* Registers an installed engine (and refreshes it after a load). */
typedef int (*PX_SSML_FT_INIT_SPEAKER_FUNC)(int speakerId, void* engine, const char* type,
                                            const char* language, const char* version,
                                            const char* dataPath, int emphasis, int dbInfo);
typedef PX_SSML_FT_INIT_SPEAKER_FUNC PX_SSML_FT_UPDATE_SPEAKER_FUNC;
typedef int (*PX_SSML_FT_SET_LOADEDINFO_FUNC)(const char* speaker, const char* type,
                                              const char* language, const char* version,
                                              int loaded);
typedef int (*PX_SSML_FT_SET_LOADEDINFOEX_FUNC)(const char* speaker, const char* type,
                                                const char* language, const char* version,
                                                int loaded, int flag);
typedef int (*PX_SSML_FT_V3_SET_P_S_W_TIME_FUNC)(int paragraphPause, int sentencePause,
                                                 int wordPause);
typedef void (*PX_SET_TASAMPA_USE_FUNC)(int flag);
typedef void (*PX_SSML_FT_INIT_LOGGER_FUNC)(NXAPI_LOG_CALLBACK callback, int level, void* user);
typedef int (*PX_SSML_FT_INIT_FUNC)(void);
typedef int (*PX_SSML_FT_EXIT_FUNC)(void);
typedef int (*PX_SET_VOICE_WEIGHT_FUNC)(void* engine, int samplingRate, int priority);
/* The converter's entry points, handed over when both modules are linked. */
typedef void (*SET_PX_ICONV_UTF8TOMCS_FUNC)(NXCONV_UTF8TOMCS_FUNC function);
typedef void (*SET_PX_ICONV_UTF8TOMCS4SYNC_FUNC)(NXCONV_UTF8TOMCS4SYNC_FUNC function);
typedef void (*SET_PX_ICONV_UTF8TOUCS_FUNC)(NXCONV_UTF8_CONVERT_TO_UCS_FUNC function);
typedef void (*SET_PX_ICONV_GETISOSTR_FUNC)(NXCONV_GETISOSTR_FUNC function);
typedef void (*PX_SSML_FT_SETEXTERNALMEMORYFUNC_FUNC)(NXAPI_MALLOC_FUNC allocate,
                                                      NXAPI_CALLOC_FUNC allocateZeroed,
                                                      NXAPI_REALLOC_FUNC resize,
                                                      NXAPI_FREE_FUNC release);

#endif /* MODULES_NXSSML_H */

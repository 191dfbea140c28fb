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
NXAPI_CHECK_OFFSET(NXSSML_ERROR_ENTRY, nLine, 0);
NXAPI_CHECK_OFFSET(NXSSML_ERROR_ENTRY, nColumn, 4);
NXAPI_CHECK_OFFSET(NXSSML_ERROR_ENTRY, nCode, 8);
NXAPI_CHECK_OFFSET(NXSSML_ERROR_ENTRY, nSeverity, 12);
NXAPI_CHECK_OFFSET(NXSSML_ERROR_ENTRY, szMessage, 16);
NXAPI_CHECK_OFFSET(NXSSML_ERROR_BLOCK, entries, 4);

/* Severity of an entry the parser recovered from: the text is still spoken.
 * Any other severity means the text could not be parsed. */
#define NXSSML_SEVERITY_RECOVERED 6
#define NXSSML_SEVERITY_FATAL 2

/* Error codes of the entries (expat's own codes are reported as 1000 + its
 * XML_Error value). */
#define NXSSML_ERR_STRAY_CHARACTER 1    /* a "<" or "&" that is no markup, spoken */
#define NXSSML_ERR_UNKNOWN_ELEMENT 2    /* skipped, its content spoken */
#define NXSSML_ERR_BAD_ATTRIBUTE 3      /* a value that cannot be read */
#define NXSSML_ERR_MISSING_ATTRIBUTE 4
#define NXSSML_ERR_UNKNOWN_VOICE 5      /* no installed voice fits, the current one goes on */
#define NXSSML_ERR_IGNORED_PROSODY 6    /* rate or pitch the engine cannot take inline */
#define NXSSML_ERR_AUDIO_UNREADABLE 7   /* its fallback content is spoken instead */
#define NXSSML_ERR_CONVERSION 8         /* text left as UTF-8 for want of a code page */
#define NXSSML_ERR_MEMORY 9
#define NXSSML_ERR_ABORTED 10           /* the caller asked the parse to end early */
#define NXSSML_ERR_XML_BASE 1000

/* Segment type codes (the SDK maps them with the element name). */
#define NXSSML_TYPE_TEXT 0
#define NXSSML_TYPE_FILE 1           /* audio file: the text is its path */
#define NXSSML_TYPE_BACKGROUND 2     /* background audio file under later speech */
#define NXSSML_TYPE_SKIP 5
#define NXSSML_TYPE_PROMPT_NUMBER 7  /* the text is the prompt number */
#define NXSSML_TYPE_PROMPT_NAME 8    /* the text is the prompt name */

/* The segments of one parse, in speaking order; everything is owned by the
 * parser and released with px_ssml_ft_v3_free. Text segments hold text in
 * the engine's code page (or UTF-8 when no converter was handed over), with
 * marks as <nxml_mark name="..."/> and breaks as <nxml_pause time="NNNNN"/>.
 * Offsets are positions in the parsed text: the segments' texts laid out one
 * after the other, each starting at its offset. */
typedef struct NXSSML_SEGMENTS {
  int32_t nCount;
  char** ppText;
  int32_t* pnTextOffset;
  char** ppSpeaker;     /* speaker string; may end in "_effect<N>" */
  char** ppType;
  char** ppLang;
  char** ppVersion;
  char** ppElement;     /* "audio", "prompt", the voice's speaker string, or "speak" */
  int32_t* pnTypeCode;  /* NXSSML_TYPE_* */
  int32_t* pnLevel;
  int32_t* pnVolume;    /* percentage for inserted audio; -1 the engine's volume */
  int32_t* pbTemporary; /* 1: ppText names a temporary copy handed over for this one use */
  char** ppUserDict;    /* per-language user dictionary paths; null when none */
} NXSSML_SEGMENTS;

/* One point of the position mapping: a parsed offset and the byte offset in
 * the text the parser was given that it came from. */
typedef struct NXSSML_POSITION_PAIR {
  int32_t nSource;
  int32_t nParsed;
} NXSSML_POSITION_PAIR;

NXAPI_CHECK_SIZE(NXSSML_POSITION_PAIR, 8);

/* Sync data of one parse, released with px_ssml_ft_v3_sync_free: pairs in
 * ascending order of both offsets; between two pairs positions scale
 * linearly. Two pairs may share a parsed offset where an element laid
 * nothing out: the last of them is where the text after it starts. */
typedef struct NXSSML_SYNC_DATA {
  int32_t nPairCount;
  NXSSML_POSITION_PAIR* pPairs;
  int32_t nSourceLength; /* bytes of the text the parser was given */
  int32_t nParsedLength;
} NXSSML_SYNC_DATA;

/* Parses `text` (NUL-terminated, UTF-8) for the voice `engine` (its
 * ENGINE_INFO) into segments (*segments: an NXSSML_SEGMENTS, released with
 * px_ssml_ft_v3_free) and sync data (*syncData: an NXSSML_SYNC_DATA, released
 * with px_ssml_ft_v3_sync_free); `errorBlock` is rewritten with what the
 * parse reports. Returns the segment count, below 1 on failure (then both
 * outputs are null). */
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
/* Asked now and then during a parse: nonzero ends the parse early, as a
 * failure with one NXSSML_ERR_ABORTED entry. The caller installs it before a
 * parse (with `user` for that parse) and removes it (null) after. */
typedef int (*PX_SSML_FT_ABORT_CHECK)(void* user);
typedef void (*PX_SSML_FT_SET_ABORT_CHECK_FUNC)(PX_SSML_FT_ABORT_CHECK check, void* user);
typedef void (*PX_SSML_FT_SETEXTERNALMEMORYFUNC_FUNC)(NXAPI_MALLOC_FUNC allocate,
                                                      NXAPI_CALLOC_FUNC allocateZeroed,
                                                      NXAPI_REALLOC_FUNC resize,
                                                      NXAPI_FREE_FUNC release);

#endif /* MODULES_NXSSML_H */

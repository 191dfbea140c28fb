/* The text converter module: UTF-8, UTF-16 and code-page text, with
 * position maps (one int per output byte: its position in the source). */
#ifndef MODULES_NXCONV_H
#define MODULES_NXCONV_H

#include "nxapi/nxapi_callbacks.h"

/* Conversions return the output length; 0 or negative means failure. */
typedef int (*NXCONV_UTF8TOUCS_FUNC)(const char* utf8, int bytes, uint16_t* out);
typedef int (*NXCONV_UTF8TOMCS_FUNC)(int codePage, const char* utf8, int bytes, char* out);
typedef int (*NXCONV_UTF8TOMCS4SYNC_FUNC)(int codePage, const char* utf8, int bytes, char* out,
                                          int* posMap);
typedef int (*NXCONV_UCSTOMCS_FUNC)(int codePage, const uint16_t* ucs, int chars, char* out);
typedef int (*NXCONV_UCSTOMCS4SYNC_FUNC)(int codePage, const uint16_t* ucs, int chars, char* out,
                                         int* posMap);
typedef int (*NXCONV_MCSTOUCS_FUNC)(int codePage, const char* text, int bytes, uint16_t* out);
typedef int (*NXCONV_MCSTOMCS_FUNC)(int fromCodePage, int toCodePage, const char* text, int bytes,
                                    char* out);
/* `sourceCodePage` -1: the source is already in `codePage`. */
typedef int (*NXCONV_MCSTOMCS4SYNC_FUNC)(int codePage, int sourceCodePage, const char* text,
                                         int bytes, char* out, int* posMap);
typedef int (*NXCONV_UTF8_CONVERT_TO_UCS_FUNC)(const char* utf8, int bytes, uint16_t* out);
/* Appends the UTF-8 form of `code` at *cursor, advancing it and shrinking *room. */
typedef int (*NXCONV_UTF8_CONVERT_FROM_UCS_FUNC)(uint32_t code, char** cursor, int* room);
/* The ISO name of a code page ("UTF-8", "ISO-8859-1", ...) into `out` (at least 32 bytes). */
typedef int (*NXCONV_GETISOSTR_FUNC)(int codePage, char* out);
/* Prepares a code page; `path` is the engine's data root or its "bin" folder. 0 on success. */
typedef int (*NXCONV_INITCODEPAGE_FUNC)(const char* workDir, const char* path, int codePage,
                                        NXAPI_LOG_CALLBACK callback, int level);
typedef int (*NXCONV_EXITCODEPAGE_FUNC)(int codePage);
typedef int (*NXCONV_GETVERSION_FUNC)(char* out);
typedef void (*NXCONV_INITLOGGER_FUNC)(NXAPI_LOG_CALLBACK callback, int level, void* user);
typedef void (*NXCONV_INITLIBRARYPATH_FUNC)(const char* workDir);

#endif /* MODULES_NXCONV_H */

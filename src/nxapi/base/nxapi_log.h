// The SDK's log-by-level functions and the settings they read.
//
// Every SDK line goes out as a header naming the level, the source file and
// the line, plus a message of at most 511 characters, through the callback
// the host installed. Callers use the NXLOG_* macros, which pass the
// process-wide callback and the call site.
#pragma once

#include "lrt_attributes.h"
#include "nxapi/nxapi_callbacks.h"

extern int g_nLogLevel;                        // threshold; 6 delivers nothing
extern NXAPI_LOG_CALLBACK g_fnLogCallback;
extern NXAPI_LOG_CALLBACK g_fnEngineCallback;  // receives the text sent to an engine
extern int g_bEngineCallback;
extern NXAPI_MEMORY_CALLBACK g_fnMemoryCallback;
extern int g_bMemoryCallback;

#define NXLOG_PRINTF(fmt_index) LRT_PRINTF(fmt_index, fmt_index + 1)

void nxlog_info(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                const char* format, ...) NXLOG_PRINTF(5);
void nxlog_trace(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                 const char* format, ...) NXLOG_PRINTF(5);
void nxlog_debug(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                 const char* format, ...) NXLOG_PRINTF(5);
void nxlog_warn(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                const char* format, ...) NXLOG_PRINTF(5);
void nxlog_error(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                 const char* format, ...) NXLOG_PRINTF(5);
void nxlog_fatal(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                 const char* format, ...) NXLOG_PRINTF(5);

// The exact text handed to an engine, unformatted and uncut, at level 5.
void nxlog_engine(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                  const char* text);

// A memory-status line with the system and process figures of this moment.
void nxlog_memory(NXAPI_MEMORY_CALLBACK callback, void* ignored, const char* file, int line,
                  const char* text);

#define NXLOG_I(...) nxlog_info(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_T(...) nxlog_trace(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_D(...) nxlog_debug(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_W(...) nxlog_warn(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_E(...) nxlog_error(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_F(...) nxlog_fatal(g_fnLogCallback, nullptr, __FILE__, __LINE__, __VA_ARGS__)
#define NXLOG_ENGINE(user, text) \
  nxlog_engine(g_fnEngineCallback, (user), __FILE__, __LINE__, (text))
#define NXLOG_MEMORY(text) nxlog_memory(g_fnMemoryCallback, nullptr, __FILE__, __LINE__, (text))

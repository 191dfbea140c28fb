// The SSML parser's log: lines go to the callback the SDK installs, with a
// "[LEVEL] file:line" header, when their level is at least the threshold
// (levels of nxapi_callbacks.h; threshold NXAPI_LOG_NONE delivers nothing).
#pragma once

#include "nxapi/nxapi_callbacks.h"

void nxssml_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user);

// A line through the installed callback.
__attribute__((format(printf, 4, 5))) void nxssml_log(int level, const char* file, int line,
                                                      const char* format, ...);

#define NXSSML_LOG_E(...) nxssml_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_W(...) nxssml_log(NXAPI_LOG_WARN, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_I(...) nxssml_log(NXAPI_LOG_INFO, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_D(...) nxssml_log(NXAPI_LOG_DEBUG, __FILE__, __LINE__, __VA_ARGS__)

// The converter's log: lines go to the callback the SDK installs, with a
// "[LEVEL] file:line" header, when their level is at least the threshold
// (levels of nxapi_callbacks.h; threshold NXAPI_LOG_NONE delivers nothing).
#pragma once

#include "nxapi/nxapi_callbacks.h"

void nxconv_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user);

// A line through the installed callback.
__attribute__((format(printf, 4, 5))) void nxconv_log(int level, const char* file, int line,
                                                      const char* format, ...);

// A line through a callback handed to a single call (nxconv_initcodepage).
__attribute__((format(printf, 6, 7))) void nxconv_log_to(NXAPI_LOG_CALLBACK callback, int threshold,
                                                         int level, const char* file, int line,
                                                         const char* format, ...);

#define NXCONV_LOG_E(...) nxconv_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define NXCONV_LOG_D(...) nxconv_log(NXAPI_LOG_DEBUG, __FILE__, __LINE__, __VA_ARGS__)

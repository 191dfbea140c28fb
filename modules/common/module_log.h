// The log of a stand-in module: lines go to the callback the SDK installs,
// with a "[LEVEL] file:line" header, when their level is at least the
// threshold (levels of nxapi_callbacks.h; threshold NXAPI_LOG_NONE delivers
// nothing). Each module links its own copy, so each has its own settings.
#pragma once

#include "nxapi/nxapi_callbacks.h"

void module_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user);

// A line through the installed callback.
__attribute__((format(printf, 4, 5))) void module_log(int level, const char* file, int line,
                                                      const char* format, ...);

// A line through a callback handed to a single call.
__attribute__((format(printf, 6, 7))) void module_log_to(NXAPI_LOG_CALLBACK callback, int threshold,
                                                         int level, const char* file, int line,
                                                         const char* format, ...);

// The log of a stand-in module: lines go to the callback the SDK installs,
// with a "[LEVEL] file:line" header, when their level is at least the
// threshold (levels of nxapi_callbacks.h; threshold NXAPI_LOG_NONE delivers
// nothing). Each module links its own copy, so each has its own settings.
#pragma once

#include "lrt_attributes.h"
#include "nxapi/nxapi_callbacks.h"

void module_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user);

// A line through the installed callback.
void module_log(int level, const char* file, int line, const char* format, ...) LRT_PRINTF(4, 5);

// A line through a callback handed to a single call.
void module_log_to(NXAPI_LOG_CALLBACK callback, int threshold, int level, const char* file, int line,
                   const char* format, ...) LRT_PRINTF(6, 7);

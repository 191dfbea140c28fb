// The SDK's log callback, as handed over by qwwrapper_GLOBAL_Init.
#pragma once

#include "nxapi/nxapi_callbacks.h"

void qw_log_install(NXAPI_LOG_CALLBACK callback, int threshold);

// Delivers message when a callback is installed and level reaches its
// threshold.
void qw_log(int level, const char* message);

// The converter's log, through the module log (module_log.h).
#pragma once

#include "module_log.h"

#define NXCONV_LOG_E(...) module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define NXCONV_LOG_D(...) module_log(NXAPI_LOG_DEBUG, __FILE__, __LINE__, __VA_ARGS__)

// The SSML parser's log, through the module log (module_log.h).
#pragma once

#include "module_log.h"

#define NXSSML_LOG_E(...) module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_W(...) module_log(NXAPI_LOG_WARN, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_I(...) module_log(NXAPI_LOG_INFO, __FILE__, __LINE__, __VA_ARGS__)
#define NXSSML_LOG_D(...) module_log(NXAPI_LOG_DEBUG, __FILE__, __LINE__, __VA_ARGS__)

// The library's log: one callback, a threshold (a line of level L goes out
// only when the threshold is at most L) and a "[TAG] file:line" header.
#pragma once

#include "lrt_attributes.h"
#include "nxapi/nxapi_callbacks.h"

void nxplay_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user);

void nxplay_log(int level, const char* file, int line, const char* format, ...) LRT_PRINTF(4, 5);

#define NXPLAY_LOG_T(...) nxplay_log(NXAPI_LOG_TRACE, __FILE__, __LINE__, __VA_ARGS__)
#define NXPLAY_LOG_E(...) nxplay_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
#define NXPLAY_LOG_F(...) nxplay_log(NXAPI_LOG_FATAL, __FILE__, __LINE__, __VA_ARGS__)

// Last-error records and the names of the SDK's result codes.
#pragma once

#include "nxapi/nxapi_errors.h"
#include "nxapi/nxapi_types.h"

extern ERROR_INFO g_LastError;  // operations without a voice handle

// The name NXAPI_GetLastErrorInfo writes for `code`; null for codes without
// one (-6, and codes outside the table).
const char* nxapi_error_name(int code);

// Stores `code` in the process-wide record and returns it.
int nxapi_set_global_error(int code);

// Stores `code` in `record` and returns it.
int nxapi_set_error(ERROR_INFO* record, int code);

// The reporting convention for a null voice handle where one is required:
// global code -1, "Invalid param" at error level, result -1. Pass the
// caller's __FILE__ and __LINE__ through the macro.
int nxapi_invalid_handle(const char* file, int line);
#define NXAPI_INVALID_HANDLE() nxapi_invalid_handle(__FILE__, __LINE__)

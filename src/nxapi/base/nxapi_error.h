// Last-error records and the names of the SDK's result codes.
//
// Locking: a record is written by whichever thread fails (a host thread, a
// synthesis thread) and read by hosts on any thread, the player thread
// among them. Every write below and every read by NXAPI_GetLastErrorInfo
// happens under one leaf lock of this file, which exists for the whole
// process: errors are reported before start-up and after NXAPI_Exit too.
// Nothing else is called under it. Hosts receive a copy of the record, so
// a later failure never changes a text they are reading.
#pragma once

#include "nxapi/nxapi_errors.h"
#include "nxapi/nxapi_types.h"

extern ERROR_INFO g_LastError;  // operations without a voice handle

// The name NXAPI_GetLastErrorInfo writes for `code`; null for codes without
// one (-6, and codes outside the table).
const char* nxapi_error_name(int code);

// Stores `code` in the process-wide record and returns it.
int nxapi_set_global_error(int code);

// Stores `code` in `record` (the process-wide record when null) and
// returns it.
int nxapi_set_error(ERROR_INFO* record, int code);

// Stores `code` together with `message` as the record's text, and returns
// the code.
int nxapi_set_error_message(ERROR_INFO* record, int code, const char* message);

// Replaces the record's text and keeps its code (the SSML error lines,
// written before the code they explain).
void nxapi_set_error_text(ERROR_INFO* record, const char* message);

// Clears code and text, at the start of a request.
void nxapi_clear_error(ERROR_INFO* record);

// A copy of `record` (the process-wide record when null), taken under the
// records' lock.
ERROR_INFO nxapi_copy_error(const ERROR_INFO* record);

// The reporting convention for a null voice handle where one is required:
// global code -1, "Invalid param" at error level, result -1. Pass the
// caller's __FILE__ and __LINE__ through the macro.
int nxapi_invalid_handle(const char* file, int line);
#define NXAPI_INVALID_HANDLE() nxapi_invalid_handle(__FILE__, __LINE__)

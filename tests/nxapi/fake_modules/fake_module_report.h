// What a fake companion module was handed by the SDK while it was linked.
// Each fake module exports fake_module_report() returning its own record.
#pragma once

#include "nxapi/nxapi_callbacks.h"

struct FakeModuleReport {
  NXAPI_MALLOC_FUNC malloc_hook;
  NXAPI_CALLOC_FUNC calloc_hook;
  NXAPI_REALLOC_FUNC realloc_hook;
  NXAPI_FREE_FUNC free_hook;
  int memory_calls;
  NXAPI_LOG_CALLBACK logger;
  int log_level;
  void* log_user;
  int logger_calls;
  char library_path[256];
  int library_path_calls;
  int init_calls;
  int exit_calls;
  void* iconv_utf8tomcs;
  void* iconv_utf8tomcs4sync;
  void* iconv_utf8toucs;
  void* iconv_getisostr;
};

using FakeModuleReportFunc = FakeModuleReport* (*)();

// Lexicon handles: creating, describing and releasing them.
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "lexicon/nxlex_registry.h"
#include "nxapi/nxapi.h"
#include "platform/paths.h"

namespace {

// Logs, records the code as the global error and returns null, so each failing check of creation
// is a single return.
LEXICON_INFO* FailCreate(int code, const char* message) {
  NXLOG_E("%s", message);
  nxapi_set_global_error(code);
  return nullptr;
}

// Used both when creation fails after allocation and on release.
void FreeHandle(LEXICON_INFO* lexicon) {
  nx_free(lexicon->pszPath);
  nx_free(lexicon);
}

// Checks run in order: non-empty path, length within NXAPI_LEXICON_PATH_SIZE, then PathIsWritable;
// memory is taken only after all three pass.
LEXICON_INFO* CreateLexiconHandle(const char* path) {
  NXLOG_T("%s", "NXAPI_CreateLexiconHandle");
  if (path == nullptr || path[0] == '\0') {
    return FailCreate(NXAPI_INVALID_PARAM_ERROR, "userDictHandle can't set file !!!");
  }
  if (!nx_fits(NXAPI_LEXICON_PATH_SIZE, path)) {
    return FailCreate(NXAPI_INVALID_PARAM_ERROR, "lexiconHandle path is too long !!!");
  }
  if (!platform::PathIsWritable(path)) {
    return FailCreate(NXAPI_INVALID_PARAM_ERROR, "lexiconHandle can't get file !!!");
  }
  auto* lexicon = static_cast<LEXICON_INFO*>(nx_calloc(1, sizeof(LEXICON_INFO)));
  if (lexicon == nullptr) {
    return FailCreate(NXAPI_MEMORY_ALLOC_ERROR, "lexiconHandle can't get memory allocation !!!");
  }
  lexicon->nState = NXAPI_LEXICON_STATE_VALID;
  lexicon->pszPath = nx_strdup(path);
  // A handle that could not be registered is freed at once, because a later release would not find
  // it alive and would free nothing.
  if (lexicon->pszPath == nullptr || nxlex_registry_add(lexicon) == 0) {
    FreeHandle(lexicon);
    return FailCreate(NXAPI_MEMORY_ALLOC_ERROR, "lexiconHandle can't get memory allocation !!!");
  }
  return lexicon;
}

}  // namespace

LEXICON_INFO* NXAPI_CreateLexiconHandle(const char* path) {
  return NxapiGuard<LEXICON_INFO*>(nullptr, [&] { return CreateLexiconHandle(path); });
}

void NXAPI_ReleaseLexiconHandle(LEXICON_INFO* lexicon) {
  NxapiGuardVoid([&] {
    NXLOG_T("%s", "NXAPI_ReleaseLexiconHandle");
    // Only a live handle is touched: releasing one twice, or a pointer the
    // SDK never made, must not free anything.
    if (lexicon == nullptr || !nxlex_registry_remove(lexicon)) {
      NXLOG_W("Invalid param");
      return;
    }
    lexicon->nState = NXAPI_LEXICON_STATE_RELEASED;
    FreeHandle(lexicon);
  });
}

// The liveness check and the copy both happen inside one registry call; out must hold
// NXAPI_LEXICON_PATH_SIZE bytes. A null out and a handle that is not alive both give
// NXAPI_INVALID_HANDLE().
int NXAPI_GetLexiconInfo(LEXICON_INFO* lexicon, char* out) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_GetLexiconInfo");
    if (out == nullptr || !nxlex_registry_copy_path(lexicon, out, NXAPI_LEXICON_PATH_SIZE, nullptr)) {
      return NXAPI_INVALID_HANDLE();
    }
    return 0;
  });
}

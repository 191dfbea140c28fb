// Last-error records and the table that names every SDK result code.

#include "base/nxapi_error.h"

#include <cstring>
#include <exception>
#include <mutex>

#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi.h"

// The record used whenever a caller passes no record of its own. It also holds the errors of
// nxapi_invalid_handle and of a null handle in NXAPI_GetLastErrorInfo.
ERROR_INFO g_LastError = {};

namespace {

// The records' leaf lock; see the header. A plain mutex with static
// storage, usable before start-up and after NXAPI_Exit.
std::mutex g_ErrorRecordsLock;

// Every setter and reader routes a null record here, so the global record and a handle's record
// are written the same way.
ERROR_INFO* RecordOrGlobal(ERROR_INFO* record) { return record != nullptr ? record : &g_LastError; }

// One row of the name table: a result code and its printable name.
struct ErrorName {
  int nCode;
  const char* szName;
};

// -6 has no row on purpose: an SSML failure leaves its own error lines in
// the message text, and naming the code would overwrite them.
constexpr ErrorName kErrorNames[] = {
    {NXAPI_INVALID_PARAM_ERROR, "NXAPI_INVALID_PARAM_ERROR"},
    {NXAPI_INVALID_VALUE_ERROR, "NXAPI_INVALID_VALUE_ERROR"},
    {NXAPI_INCORRECT_SET_ERROR, "NXAPI_INCORRECT_SET_ERROR"},
    {NXAPI_INVALID_ID_OR_THREAD_ERROR, "NXAPI_INVALID_ID_OR_THREAD_ERROR"},
    {NXAPI_USERDICT_ERROR, "NXAPI_USERDICT_ERROR"},
    {NXAPI_MEMORY_ALLOC_ERROR, "NXAPI_MEMORY_ALLOC_ERROR"},
    {NXAPI_NOT_OPENBUFFER_ERROR, "NXAPI_NOT_OPENBUFFER_ERROR"},
    {NXAPI_NXSSML_INVALID_ERROR, "NXAPI_NXSSML_INVALID_ERROR"},
    {NXAPI_INVALID_ENGINE_ERROR, "NXAPI_INVALID_ENGINE_ERROR"},
    {NXAPI_OVER_CHANNEL_ERROR, "NXAPI_OVER_CHANNEL_ERROR"},
    {NXAPI_NODATA_ERROR, "NXAPI_NODATA_ERROR"},
    {NXAPI_NOT_SUPPORTED_ERROR, "NXAPI_NOT_SUPPORTED_ERROR"},
    {NXAPI_DLL_NXPLAY_NOT_LINKING, "NXAPI_DLL_NXPLAY_NOT_LINKING"},
    {NXAPI_DLL_NXSSML_NOT_LINKING, "NXAPI_DLL_NXSSML_NOT_LINKING"},
    {NXAPI_DLL_NXSAVE_NOT_LINKING, "NXAPI_DLL_NXSAVE_NOT_LINKING"},
    {NXAPI_DLL_NXCONV_NOT_LINKING, "NXAPI_DLL_NXCONV_NOT_LINKING"},
    {NXAPI_DLL_NXEFFECT_NOT_LINKING, "NXAPI_DLL_NXEFFECT_NOT_LINKING"},

    {NXENGINE_VERSION_RETURN_ERROR, "NXENGINE_VERSION_RETURN_ERROR"},
    {NXENGINE_INIT_ERROR, "NXENGINE_INIT_ERROR"},
    {NXENGINE_INVALID_PARAM_ERROR, "NXENGINE_INVALID_PARAM_ERROR"},
    {NXENGINE_ID_NOTFOUND_ERROR, "NXENGINE_ID_NOTFOUND_ERROR"},
    {NXENGINE_INVALID_VALUE_ERROR, "NXENGINE_INVALID_VALUE_ERROR"},
    {NXENGINE_GET_INFO_ERROR, "NXENGINE_GET_INFO_ERROR"},
    {NXENGINE_OVER_CHANNEL_ERROR, "NXENGINE_OVER_CHANNEL_ERROR"},
    {NXENGINE_LOAD_ALREADY_ERROR, "NXENGINE_LOAD_ALREADY_ERROR"},
    {NXENGINE_OPEN_CONFIG_ERROR, "NXENGINE_OPEN_CONFIG_ERROR"},
    {NXENGINE_OPEN_REGISTRY_ERROR, "NXENGINE_OPEN_REGISTRY_ERROR"},
    {NXENGINE_MALLOC_ERROR, "NXENGINE_MALLOC_ERROR"},

    {NX_LOADTTS_ERROR_PCM_DB, "NX_LOADTTS_ERROR_PCM_DB"},
    {NX_LOADTTS_ERROR_PROSODY_DB, "NX_LOADTTS_ERROR_PROSODY_DB"},
    {NX_LOADTTS_ERROR_UNIT_INDEX, "NX_LOADTTS_ERROR_UNIT_INDEX"},
    {NX_LOADTTS_ERROR_TABLE, "NX_LOADTTS_ERROR_TABLE"},
    {NX_LOADTTS_ERROR_TPP_DICT, "NX_LOADTTS_ERROR_TPP_DICT"},
    {NX_LOADTTS_ERROR_BREAK_INDEX, "NX_LOADTTS_ERROR_BREAK_INDEX"},
    {NX_LOADTTS_ERROR_TAGGER, "NX_LOADTTS_ERROR_TAGGER"},
    {NX_LOADTTS_ERROR_TTS_STRUCTURE, "NX_LOADTTS_ERROR_TTS_STRUCTURE"},
    {NX_LOADTTS_ERROR_CONFLICT_DBPATH, "NX_LOADTTS_ERROR_CONFLICT_DBPATH"},

    {NX_LOAD_USERDICT_ERROR_INVALID_INDEX, "NX_LOAD_USERDICT_ERROR_INVALID_INDEX"},
    {NX_LOAD_USERDICT_ERROR_INDEX_BUSY, "NX_LOAD_USERDICT_ERROR_INDEX_BUSY"},
    {NX_LOAD_USERDICT_ERROR_LOAD_FAIL, "NX_LOAD_USERDICT_ERROR_LOAD_FAIL"},
    {NX_LOAD_USERDICT_ERROR_UNKNOWN, "NX_LOAD_USERDICT_ERROR_UNKNOWN"},
    {NX_UNLOAD_USERDICT_ERROR_NULL_INDEX, "NX_UNLOAD_USERDICT_ERROR_NULL_INDEX"},
    {NX_UNLOAD_USERDICT_ERROR_INVALID_INDEX, "NX_UNLOAD_USERDICT_ERROR_INVALID_INDEX"},
    {NX_UNLOAD_USERDICT_ERROR_UNKNOWN, "NX_UNLOAD_USERDICT_ERROR_UNKNOWN"},
    {NX_LOAD_USERCONFIG_ERROR_INVALID_INDEX, "NX_LOAD_USERCONFIG_ERROR_INVALID_INDEX"},
    {NX_LOAD_USERCONFIG_ERROR_INDEX_BUSY, "NX_LOAD_USERCONFIG_ERROR_INDEX_BUSY"},
    {NX_LOAD_USERCONFIG_ERROR_LOAD_FAIL, "NX_LOAD_USERCONFIG_ERROR_LOAD_FAIL"},
    {NX_LOAD_USERCONFIG_ERROR_UNKNOWN, "NX_LOAD_USERCONFIG_ERROR_UNKNOWN"},
    {NX_UNLOAD_USERCONFIG_ERROR_NULL_INDEX, "NX_UNLOAD_USERCONFIG_ERROR_NULL_INDEX"},
    {NX_UNLOAD_USERCONFIG_ERROR_INVALID_INDEX, "NX_UNLOAD_USERCONFIG_ERROR_INVALID_INDEX"},
    {NX_UNLOAD_USERCONFIG_ERROR_UNKNOWN, "NX_UNLOAD_USERCONFIG_ERROR_UNKNOWN"},

    {NX_BUFFER_API_ERROR_INVALID_FORMAT, "NX_BUFFER_API_ERROR_INVALID_FORMAT"},
    {NX_BUFFER_API_ERROR_CREATE_THREAD, "NX_BUFFER_API_ERROR_CREATE_THREAD"},
    {NX_BUFFER_API_ERROR_NULL_TEXT, "NX_BUFFER_API_ERROR_NULL_TEXT"},
    {NX_BUFFER_API_ERROR_EMPTY_TEXT, "NX_BUFFER_API_ERROR_EMPTY_TEXT"},
    {NX_BUFFER_API_ERROR_NULL_BUFFER, "NX_BUFFER_API_ERROR_NULL_BUFFER"},
    {NX_BUFFER_API_ERROR_DB_NOT_LOADED, "NX_BUFFER_API_ERROR_DB_NOT_LOADED"},
    {NX_BUFFER_API_ERROR_THREAD_BUSY, "NX_BUFFER_API_ERROR_THREAD_BUSY"},
    {NX_BUFFER_API_ERROR_ABNORMAL_CONDITION, "NX_BUFFER_API_ERROR_ABNORMAL_CONDITION"},
    {NX_BUFFER_API_ERROR_UNKNOWN, "NX_BUFFER_API_ERROR_UNKNOWN"},

    {NXPLAY_INIT_ERROR, "NXPLAY_INIT_ERROR"},
    {NXPLAY_CLOSE_ERROR, "NXPLAY_CLOSE_ERROR"},
    {NXPLAY_PLAY_ERROR, "NXPLAY_PLAY_ERROR"},
    {NXPLAY_STOP_ERROR, "NXPLAY_STOP_ERROR"},
    {NXPLAY_PAUSE_ERROR, "NXPLAY_PAUSE_ERROR"},
    {NXPLAY_RESTART_ERROR, "NXPLAY_RESTART_ERROR"},
    {NXPLAY_AUDIO_OPEN_ERROR, "NXPLAY_AUDIO_OPEN_ERROR"},
    {NXPLAY_AUDIO_CLOSE_ERROR, "NXPLAY_AUDIO_CLOSE_ERROR"},
    {NXPLAY_AUDIO_RESTART_ERROR, "NXPLAY_AUDIO_RESTART_ERROR"},
    {NXPLAY_AUDIO_PAUSE_ERROR, "NXPLAY_AUDIO_PAUSE_ERROR"},

    {NXFILTER_PARAM_ERROR, "NXFILTER_PARAM_ERROR"},
    {NXFILTER_VEAPI_ERROR, "NXFILTER_VEAPI_ERROR"},

    {NXCONV_THREAD_INIT_ERROR, "NXCONV_THREAD_INIT_ERROR"},
    {NXCONV_CP_LINKING_ERROR, "NXCONV_CP_LINKING_ERROR"},
    {NXCONV_CP_INIT_ERROR, "NXCONV_CP_INIT_ERROR"},
};

// The qw engine wrapper has codes of its own; they share one name.
constexpr const char* kQwEngineErrorsName = "QWENGINE_ERRORS";

}  // namespace

// Codes below QWENGINE_ERROR_BASE all get the one shared name before the table is searched. A row
// whose code lies below the base is therefore never reached. Other codes are matched by a linear
// search of the table, and codes without a row, success among them, give nullptr.
const char* nxapi_error_name(int code) {
  if (code < QWENGINE_ERROR_BASE) return kQwEngineErrorsName;
  for (const ErrorName& row : kErrorNames) {
    if (row.nCode == code) return row.szName;
  }
  return nullptr;
}

// Only for callers that hold no record: the code lands in g_LastError.
int nxapi_set_global_error(int code) { return nxapi_set_error(nullptr, code); }

// Returns the code unchanged, so a caller can write "return nxapi_set_error(&rec, CODE);" and
// record and return the error in one step.
int nxapi_set_error(ERROR_INFO* record, int code) {
  // A caller without a record of its own still leaves the code somewhere a
  // host can read it.
  std::lock_guard lock(g_ErrorRecordsLock);
  RecordOrGlobal(record)->nErrorCode = code;
  return code;
}

// Sets code and message under one lock, so a reader never sees a new code paired with an old
// message.
int nxapi_set_error_message(ERROR_INFO* record, int code, const char* message) {
  std::lock_guard lock(g_ErrorRecordsLock);
  ERROR_INFO* target = RecordOrGlobal(record);
  target->nErrorCode = code;
  nx_copy_text(target->szErrorMessage, message);
  return code;
}

// Replaces the message only; the stored code stays as it was.
void nxapi_set_error_text(ERROR_INFO* record, const char* message) {
  std::lock_guard lock(g_ErrorRecordsLock);
  nx_copy_text(RecordOrGlobal(record)->szErrorMessage, message);
}

// Resets to code 0 and an empty message through the combined setter, so the two fields change
// under one lock.
void nxapi_clear_error(ERROR_INFO* record) { nxapi_set_error_message(record, 0, ""); }

// Returns the record by value while holding the lock. The caller gets a consistent snapshot even
// if the synthesis thread writes the record right after.
ERROR_INFO nxapi_copy_error(const ERROR_INFO* record) {
  std::lock_guard lock(g_ErrorRecordsLock);
  return record != nullptr ? *record : g_LastError;
}

// Always records NXAPI_INVALID_PARAM_ERROR in the global record, never in a handle's record, and
// logs it with the file and line it is given. The returned code lets a caller return it directly.
int nxapi_invalid_handle(const char* file, int line) {
  nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  nxlog_error(g_fnLogCallback, nullptr, file, line, "Invalid param");
  return NXAPI_INVALID_PARAM_ERROR;
}

// A null handle reads the global record; any other handle reads its own errorInfo.
ERROR_INFO* NXAPI_GetLastErrorInfo(VOICE_INFO* handle) {
  // One copy per calling thread, valid until that thread asks again: the
  // synthesis thread may write the record while the host reads the copy.
  thread_local ERROR_INFO t_Copy;
  // std::lock_guard locks through std::mutex::lock, which may throw std::system_error, so the copy
  // is guarded.
  try {
    t_Copy = nxapi_copy_error(handle != nullptr ? &handle->errorInfo : nullptr);
  } catch (const std::exception&) {
    // Only a broken lock throws here; the host still gets a record to read.
    t_Copy = ERROR_INFO{};
    // The fallback record carries a nonzero code, so the host does not read it as success.
    t_Copy.nErrorCode = NXAPI_NOT_SUPPORTED_ERROR;
  }
  // Codes without a name keep whatever text is there (the SSML error lines
  // of -6 above all).
  if (const char* name = nxapi_error_name(t_Copy.nErrorCode)) nx_copy_text(t_Copy.szErrorMessage, name);
  // The name overwrites the message only in the returned copy; the stored record keeps its own
  // message text.
  return &t_Copy;
}

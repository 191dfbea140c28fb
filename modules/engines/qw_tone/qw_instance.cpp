/*
 * Keeps the registry of live wrapper handles as a singly linked list under one mutex, creates and
 * releases handles, and stores the error texts that calls leave behind. Exported calls check a
 * pointer with qw_instance_is_live before touching it. Release unlinks a handle before freeing it,
 * so a later check does not find a freed handle. A failure's text goes either to the handle, under
 * its errorLock, or to the module-wide buffer, under the registry mutex.
 */
#include "qw_instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qw_log.h"
#include "tone_config.h"
#include "tone_engine.h"

namespace {

std::mutex g_registry_lock;
QW_INSTANCE* g_handles = nullptr;
char g_module_error[QW_ERROR_MESSAGE_SIZE];  // failures without a handle

// Unlinks handle when it is live and of kind; true when it was.
bool Unregister(QW_INSTANCE* handle, int32_t kind) {
  std::lock_guard<std::mutex> hold(g_registry_lock);
  for (QW_INSTANCE** link = &g_handles; *link != nullptr; link = &(*link)->next) {
    if (*link != handle) continue;
    if (handle->kind != kind) return false;
    *link = handle->next;
    return true;
  }
  return false;
}

// The handle is pushed at the head, so registering takes constant time whatever the number of
// handles.
void Register(QW_INSTANCE* handle) {
  std::lock_guard<std::mutex> hold(g_registry_lock);
  handle->next = g_handles;
  g_handles = handle;
}

}  // namespace

QW_HANDLE qw_instance_create(int32_t kind, const char* dbPath, int samplingRate, int* result) {
  ToneConfig config;
  *result = tone_config_load(dbPath, &config);
  // The configuration's own loadResult can report a failure even when reading the file succeeded.
  if (*result == TONE_LOAD_OK) *result = config.loadResult;
  // The path must fit in dataRoot with its terminator: a 1024-character path is refused, because
  // 1024 >= 1024.
  if (*result == TONE_LOAD_OK && std::strlen(dbPath) >= sizeof QW_INSTANCE::dataRoot) *result = TONE_LOAD_ERR_DATA_ROOT;
  if (*result != TONE_LOAD_OK) return nullptr;
  // The nothrow new turns a failed allocation into TONE_ERR_MEMORY instead of an exception.
  // Value-initialization zeroes phonemes, phonemeStarted and lastError.
  QW_INSTANCE* handle = new (std::nothrow) QW_INSTANCE();
  if (handle == nullptr) {
    *result = TONE_ERR_MEMORY;
    return nullptr;
  }
  handle->kind = kind;
  handle->config = config;
  // An unsupported rate falls back to the configuration's rate.
  handle->rate = tone_config_is_supported_rate(samplingRate) ? samplingRate : config.rate;
  handle->settings = tone_settings_defaults();
  std::snprintf(handle->dataRoot, sizeof handle->dataRoot, "%s", dbPath);
  // The handle is registered only once it is fully filled, so no check finds a half-built handle.
  Register(handle);
  return handle;
}

int qw_instance_release(QW_HANDLE handle, int32_t kind) {
  // A refused pointer is left exactly as it was.
  if (handle == nullptr || !Unregister(handle, kind)) return TONE_ERR_ARGUMENT;
  tone_generator_abandon(&handle->stream);
  std::free(handle->phonemes);
  delete handle;
  return 0;
}

// The list is scanned in linear time under the registry lock.
int qw_instance_is_live(QW_HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_registry_lock);
  for (const QW_INSTANCE* live = g_handles; live != nullptr; live = live->next) {
    if (live == handle) return 1;
  }
  return 0;
}

ToneVoiceView qw_instance_view(const QW_INSTANCE* handle) {
  return ToneVoiceView{1, handle->rate, handle->config, handle->settings, TONE_SYNC_FORM_NEW};
}

int qw_instance_fail(QW_HANDLE handle, int code, const char* what) {
  char message[QW_ERROR_MESSAGE_SIZE];
  // Messages are cut to QW_ERROR_MESSAGE_SIZE bytes.
  std::snprintf(message, sizeof message, "qwwrapper: %s (%d)", what, code);
  qw_log(NXAPI_LOG_ERROR, message);
  if (handle == nullptr) {
    std::lock_guard<std::mutex> hold(g_registry_lock);
    std::snprintf(g_module_error, sizeof g_module_error, "%s", message);
  } else {
    std::lock_guard<std::mutex> hold(handle->errorLock);
    std::snprintf(handle->lastError, sizeof handle->lastError, "%s", message);
  }
  return code;
}

void qw_instance_last_error(QW_HANDLE handle, char* message) {
  if (handle == nullptr) {
    std::lock_guard<std::mutex> hold(g_registry_lock);
    std::snprintf(message, QW_ERROR_MESSAGE_SIZE, "%s", g_module_error);
    return;
  }
  std::lock_guard<std::mutex> hold(handle->errorLock);
  std::snprintf(message, QW_ERROR_MESSAGE_SIZE, "%s", handle->lastError);
}

// Any unlisted code is described as "failed".
const char* qw_describe(int code) {
  switch (code) {
    case TONE_ERR_ARGUMENT: return "invalid argument";
    case TONE_ERR_NOT_LOADED: return "no voice loaded";
    case TONE_ERR_NO_TEXT: return "no text in progress";
    case TONE_ERR_MEMORY: return "out of memory";
    case TONE_ERR_BUFFER: return "output too small";
    case TONE_ERR_FILE: return "file cannot be read or written";
    case TONE_ERR_UNSUPPORTED: return "not supported";
    case TONE_ERR_TOO_LONG: return "text too long";
    default: return "failed";
  }
}

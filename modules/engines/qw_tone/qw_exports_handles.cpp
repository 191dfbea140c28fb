// Wrapper set-up, handles, version and error texts.
#include <cstdio>
#include <cstring>

#include "qw_exports.h"
#include "qw_instance.h"
#include "qw_log.h"
#include "tone_engine.h"

namespace {

// A null dbPath prints as "(null)". snprintf cuts a line longer than the 1200-byte buffer instead
// of overrunning it.
void LogResult(const char* call, const char* dbPath, int result) {
  char line[1200];
  std::snprintf(line, sizeof line, "%s: %s -> %d", call, dbPath != nullptr ? dbPath : "(null)", result);
  qw_log(NXAPI_LOG_INFO, line);
}

}  // namespace

// The callback and threshold are installed first, so this line already goes through the SDK's
// callback. The result is always 0.
TONE_EXPORT int qwwrapper_GLOBAL_Init(NXAPI_LOG_CALLBACK log, int level) {
  qw_log_install(log, level);
  qw_log(NXAPI_LOG_INFO, "qwwrapper_GLOBAL_Init");
  return 0;
}

// The line is logged before the callback is removed, so it still reaches the SDK. From then on,
// logging goes nowhere.
TONE_EXPORT int qwwrapper_GLOBAL_Uninit(void) {
  qw_log(NXAPI_LOG_INFO, "qwwrapper_GLOBAL_Uninit");
  qw_log_install(nullptr, NXAPI_LOG_NONE);
  return 0;
}

// A voice handle into *handle; the result is the voice's load result.
TONE_EXPORT int qwwrapper_LOADTTS(QW_HANDLE* handle, const char* dbPath, const char*, const char*,
                                  int samplingRate) {
  // With no place to put a handle, the failure is recorded as the module's last error.
  if (handle == nullptr) return qw_instance_fail(nullptr, TONE_ERR_ARGUMENT, "LOADTTS without a handle pointer");
  int result = TONE_LOAD_OK;
  *handle = qw_instance_create(QW_UNLOAD_VOICE, dbPath, samplingRate, &result);
  // Every load is logged, whether it succeeds or fails.
  LogResult("qwwrapper_LOADTTS", dbPath, result);
  // On failure *handle is null, and the load result is both recorded and returned. On success the
  // result is TONE_LOAD_OK.
  if (*handle == nullptr) qw_instance_fail(nullptr, result, "voice database cannot be loaded");
  return result;
}

// A channel handle, or null when the voice's database cannot be loaded.
TONE_EXPORT QW_HANDLE qwwrapper_LOADTTS_EXT(const char* dbPath, const char*, const char*, int samplingRate) {
  int result = TONE_LOAD_OK;
  QW_HANDLE handle = qw_instance_create(QW_UNLOAD_CHANNEL, dbPath, samplingRate, &result);
  // This form returns no code, so the reason survives only as the module's last error, which
  // GetLastErrorMsg with a null handle reads back.
  if (handle == nullptr) qw_instance_fail(nullptr, result, "channel handle cannot be created");
  return handle;
}

TONE_EXPORT int qwwrapper_UNLOADTTS(QW_HANDLE handle, int flag) {
  if (flag != QW_UNLOAD_CHANNEL && flag != QW_UNLOAD_VOICE) {
    return qw_instance_fail(nullptr, TONE_ERR_ARGUMENT, "UNLOADTTS with an unknown flag");
  }
  // Release also checks the handle's kind. A voice handle released with QW_UNLOAD_CHANNEL is
  // refused and stays live.
  if (qw_instance_release(handle, flag) != 0) {
    return qw_instance_fail(nullptr, TONE_ERR_ARGUMENT, "UNLOADTTS of a pointer that is no handle of that kind");
  }
  return 0;
}

TONE_EXPORT int qwwrapper_CopyInfo(QW_HANDLE target, QW_HANDLE source) {
  if (!qw_instance_is_live(target) || !qw_instance_is_live(source)) {
    return qw_instance_fail(nullptr, TONE_ERR_ARGUMENT, "CopyInfo needs two handles");
  }
  int32_t rate;
  ToneConfig config;
  ToneSettings settings;
  {
    std::lock_guard<std::mutex> hold(source->lock);
    rate = source->rate;
    config = source->config;
    settings = source->settings;
  }
  std::lock_guard<std::mutex> hold(target->lock);
  target->rate = rate;
  target->config = config;
  target->settings = settings;
  return 0;
}

TONE_EXPORT int qwwrapper_GetVersion(char* version, int size) {
  // "Major.minor.patch.build" of the wrapper: the module's version.
  const size_t needed = std::strlen(kToneVersionText) + 1;
  // needed counts the terminator: a 7-character text needs size 8 or more. This refusal records no
  // last error.
  if (version == nullptr || size < static_cast<int>(needed)) return TONE_ERR_BUFFER;
  std::memcpy(version, kToneVersionText, needed);
  return 0;
}

TONE_EXPORT int qwwrapper_GetLastErrorMsg(QW_HANDLE handle, char* message) {
  if (message == nullptr) return TONE_ERR_ARGUMENT;
  // A null handle reads the module's last error. A non-null pointer that is not live gets a fixed
  // text that is not recorded anywhere.
  if (handle != nullptr && !qw_instance_is_live(handle)) {
    std::snprintf(message, QW_ERROR_MESSAGE_SIZE, "qwwrapper: not a handle");
    return TONE_ERR_ARGUMENT;
  }
  qw_instance_last_error(handle, message);
  return 0;
}

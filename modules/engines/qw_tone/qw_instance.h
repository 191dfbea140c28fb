// Wrapper handles: one per loaded qw voice (QW_UNLOAD_VOICE) and one per
// synthesis channel or query (QW_UNLOAD_CHANNEL). A handle carries its own
// voice settings and text stream, so channels never share state. Live
// handles are registered; a pointer that is not (or no longer) a handle is
// refused rather than followed. Every failure leaves the text
// "qwwrapper: <what> (<code>)" as the handle's last error (the module's
// when there is no handle), read back by qwwrapper_GetLastErrorMsg, and
// logs it at error level through the SDK's callback.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/qw_wrapper.h"
#include "tone_engine.h"
#include "tone_generator.h"

struct QW_INSTANCE {
  int32_t kind;  // QW_UNLOAD_VOICE or QW_UNLOAD_CHANNEL
  std::mutex lock;  // guards everything below
  int32_t rate;
  ToneConfig config;
  ToneSettings settings;
  ToneStream stream;
  char* phonemes;  // the result of the last phoneme fetch, owned
  int32_t phonemeStarted;
  char dataRoot[1024];
  std::mutex errorLock;  // guards lastError, which failures under lock write
  char lastError[QW_ERROR_MESSAGE_SIZE];
  QW_INSTANCE* next;  // registry
};

// Creates a handle for the voice of dbPath. The rate is samplingRate when it
// is a supported one, else the rate of the data root's tone.ini. Null on
// failure, with the load result (a TONE_LOAD_ERR_* or the injected
// load_result, TONE_ERR_MEMORY) in *result.
QW_HANDLE qw_instance_create(int32_t kind, const char* dbPath, int samplingRate, int* result);

// Releases a handle of the given kind: 0, or TONE_ERR_ARGUMENT for a pointer
// that is not a live handle of that kind (which is left alone).
int qw_instance_release(QW_HANDLE handle, int32_t kind);

// 1 when handle is a live handle.
int qw_instance_is_live(QW_HANDLE handle);

// The voice of a handle for one call (the caller holds handle->lock).
ToneVoiceView qw_instance_view(const QW_INSTANCE* handle);

// Records a failure as the handle's last error (the module's when handle is
// null), logs it, and returns code.
int qw_instance_fail(QW_HANDLE handle, int code, const char* what);

// What an error of tone_engine.h means, for error texts.
const char* qw_describe(int code);

// Runs body(handle) under the handle's lock; a pointer that is not a live
// handle gives TONE_ERR_ARGUMENT (recorded as the module's last error).
template <typename Body>
int qw_with_handle(QW_HANDLE handle, Body body) {
  if (!qw_instance_is_live(handle)) return qw_instance_fail(nullptr, TONE_ERR_ARGUMENT, "not a handle");
  std::lock_guard<std::mutex> hold(handle->lock);
  return body(handle);
}

// Copies the last error of handle (the module's for null) into message,
// QW_ERROR_MESSAGE_SIZE bytes, zero-terminated.
void qw_instance_last_error(QW_HANDLE handle, char* message);


/*
 * Delivers events to the host's callback and records, per thread, which handles' callbacks are
 * running. NXAPI_SetEvent stores the callback and the mask, and installs nxapi_event_dispatch as
 * the dispatcher. nxapi_raise_event filters by the mask and calls the dispatcher, which wraps the
 * callback in a DeliveryScope. That scope lets nxapi_in_event_of see, from any depth of nested
 * callbacks, whether the caller is inside a callback of a given handle. The list's nodes live in
 * the scopes' own stack frames, so nothing is allocated or freed.
 */
#include "handle/nxapi_events.h"

#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "nxapi/nxapi.h"

namespace {

// The handles whose events this thread is delivering right now, innermost
// first: a callback may start a request on another handle, whose events then
// nest inside.
struct Delivery {
  const VOICE_INFO* voice;
  const Delivery* outer;
};
// Head of this thread's list of deliveries; null when no callback is running on the thread.
thread_local const Delivery* t_innermost_delivery = nullptr;

// Marks the calling thread as inside a callback of `voice` for its scope.
class DeliveryScope {
 public:
  explicit DeliveryScope(const VOICE_INFO* voice) : delivery_{voice, t_innermost_delivery} {
    t_innermost_delivery = &delivery_;
  }
  // Putting back the outer node, not null, keeps the enclosing delivery visible once a nested
  // callback returns. Scopes end in reverse order of creation, which their stack lifetime ensures.
  ~DeliveryScope() { t_innermost_delivery = delivery_.outer; }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;

 private:
  Delivery delivery_;
};

bool IsSyncEvent(int id) {
  return id == AUDIO_EVENT_SEGMENT || id == AUDIO_EVENT_TTS_MARK || id == AUDIO_EVENT_WORD ||
         id == AUDIO_EVENT_SENTENCE;
}

}  // namespace

void nxapi_event_dispatch(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  if (voice == nullptr || voice->pfnEvent == nullptr) return;
  // The four sync events are dropped for file output even when their bits are in the mask.
  if (voice->OutputType == NXAPI_OUTPUT_FILE && IsSyncEvent(id)) return;
  DeliveryScope scope(voice);
  voice->pfnEvent(voice, id, param);
}

bool nxapi_in_event_of(const VOICE_INFO* voice) {
  for (const Delivery* delivery = t_innermost_delivery; delivery != nullptr; delivery = delivery->outer) {
    if (delivery->voice == voice) return true;
  }
  return false;
}

void nxapi_raise_event(VOICE_INFO* voice, int id, int error) {
  // The id is tested as a bit against the mask, so an id passes when any of its bits is set.
  if (voice->pfnEvent == nullptr || (voice->nEventMask & id) == 0) return;
  EVENT_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.nError = error;
  voice->pfnDispatch(voice, id, &param);
}

int NXAPI_SetEvent(VOICE_INFO* handle, NXAPI_EVENT_CALLBACK callback, int mask) {
  NXLOG_T("%s : %d", "NXAPI_SetEvent", mask);
  if (handle == nullptr) return NXAPI_INVALID_HANDLE();
  if (callback == nullptr || mask < 0) {
    NXLOG_E("Invalid param");
    return nxapi_set_error(&handle->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  handle->pfnEvent = callback;
  handle->pfnDispatch = nxapi_event_dispatch;
  // Only the low 16 bits are kept, so a mask of 0x10001 enables bit 0 alone.
  handle->nEventMask = static_cast<short>(mask & 0xFFFF);
  return 0;
}

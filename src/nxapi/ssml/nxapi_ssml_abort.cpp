#include "ssml/nxapi_ssml_abort.h"

#include <atomic>

namespace {

// The handle's count of stops under way. Atomic, as a stopper counts here
// while the synthesis thread holds the thread lock for the parse and asks.
std::atomic_ref<int> StopsUnderWay(const VOICE_INFO* voice) {
  return std::atomic_ref<int>(const_cast<VOICE_INFO*>(voice)->nStopsUnderWay);
}

}  // namespace

void nxapi_ssml_stop_begin(VOICE_INFO* voice) { StopsUnderWay(voice).fetch_add(1); }

void nxapi_ssml_stop_end(VOICE_INFO* voice) { StopsUnderWay(voice).fetch_sub(1); }

bool nxapi_ssml_stop_pending(const VOICE_INFO* voice) { return StopsUnderWay(voice).load() > 0; }

int nxapi_ssml_abort_check(void* voice) {
  return nxapi_ssml_stop_pending(static_cast<const VOICE_INFO*>(voice)) ? 1 : 0;
}

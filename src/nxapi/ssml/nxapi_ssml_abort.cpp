#include "ssml/nxapi_ssml_abort.h"

#include <atomic>

#include "base/nxapi_log.h"

namespace {

// The handles being stopped. Lock-free, as a stopper writes here while the
// synthesis thread holds the thread lock for the parse.
constexpr int kStopPlaces = 16;
std::atomic<const VOICE_INFO*> g_stopping[kStopPlaces];

}  // namespace

void nxapi_ssml_stop_begin(VOICE_INFO* voice) {
  for (std::atomic<const VOICE_INFO*>& place : g_stopping) {
    const VOICE_INFO* empty = nullptr;
    if (place.compare_exchange_strong(empty, voice)) {
      NXLOG_D("%s : a stop of this handle ends the SSML parse of its text, if one runs", "nxapi_ssml_stop_begin");
      return;
    }
  }
  NXLOG_W("%s : too many stops at once; this one waits for any SSML parse under way", "nxapi_ssml_stop_begin");
}

void nxapi_ssml_stop_end(VOICE_INFO* voice) {
  for (std::atomic<const VOICE_INFO*>& place : g_stopping) {
    const VOICE_INFO* mine = voice;
    if (place.compare_exchange_strong(mine, nullptr)) return;
  }
}

bool nxapi_ssml_stop_pending(const VOICE_INFO* voice) {
  for (const std::atomic<const VOICE_INFO*>& place : g_stopping) {
    if (place.load() == voice) return true;
  }
  return false;
}

int nxapi_ssml_abort_check(void* voice) {
  return nxapi_ssml_stop_pending(static_cast<const VOICE_INFO*>(voice)) ? 1 : 0;
}

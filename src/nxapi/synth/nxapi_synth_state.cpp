
#include "synth/nxapi_synth_state.h"

#include "base/nxapi_state.h"
#include "synth/nxapi_synth_thread.h"
#include "synth/nxapi_synthesize.h"

void nxapi_request_thread_stop(SYNTH_THREAD_INFO* thread) {
  if (thread == nullptr) return;
  platform::CriticalSectionGuard lock(*g_csThread);
  thread->state = NX_THREAD_STOP_REQUESTED;
}

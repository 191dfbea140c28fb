
/*
 * Sets a request thread's state to stop-requested under the thread lock, the same lock its steps
 * read the state under.
 */
#include "synth/nxapi_synth_state.h"

#include "base/nxapi_locks.h"
#include "nxapi_process.h"
#include "synth/nxapi_synth_thread.h"
#include "synth/nxapi_synthesize.h"

void nxapi_request_thread_stop(SYNTH_THREAD_INFO* thread) {
  if (thread == nullptr) return;
  NxapiLock lock(NXAPI_LOCK_THREAD);
  thread->state = NX_THREAD_STOP_REQUESTED;
}

// What a synthesis step may ask of the thread that runs it.
#pragma once

struct SYNTH_THREAD_INFO;

// Asks the thread running the request to stop (state 2); nothing for a
// request without a thread.
void nxapi_request_thread_stop(SYNTH_THREAD_INFO* thread);

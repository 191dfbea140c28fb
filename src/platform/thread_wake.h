// Whether waking the calling thread may take the core from the thread that
// woke it.
//
// A worker that waits for requests from a host's thread is woken by that
// thread. Woken as an ordinary thread, it may preempt its waker at once on a
// busy machine, and the host's call returns only once the worker next
// blocks. A worker that waits as a yielding thread lets its waker run on
// until that thread blocks or its time slice ends, and runs on another core
// at once when one is idle.
#pragma once

namespace platform {

enum class WakeUp {
  kMayPreemptWaker,  // the system's default
  kYieldsToWaker,
};

// Applies to the calling thread's next wake-ups. Threads it creates inherit
// the setting, so a worker waits as kYieldsToWaker and works as
// kMayPreemptWaker. Returns false when the system refused it; the thread
// keeps the setting it had.
bool SetWakeUp(WakeUp wake_up);

}  // namespace platform

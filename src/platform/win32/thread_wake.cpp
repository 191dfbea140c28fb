#include "platform/thread_wake.h"

#include <windows.h>

namespace platform {

// Windows raises a thread's priority for a moment when its wait ends, and
// that boost is what lets it preempt the thread that woke it. Without the
// boost it wakes at its base priority, the same as its waker's, and waits
// for the waker's slice or a free core. Thread::CreateSuspended passes the
// setting on to new threads.
bool SetWakeUp(WakeUp wake_up) {
  const BOOL disable_boost = wake_up == WakeUp::kYieldsToWaker ? TRUE : FALSE;
  return ::SetThreadPriorityBoost(::GetCurrentThread(), disable_boost) != FALSE;
}

}  // namespace platform

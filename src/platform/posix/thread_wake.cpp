#include "platform/thread_wake.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

// SCHED_BATCH threads do not preempt the running thread when they wake;
// they differ from SCHED_OTHER in nothing else that matters here (same
// nice level, same share of the core). No privilege is needed either way.
bool SetWakeUp(WakeUp wake_up) {
  const int policy = wake_up == WakeUp::kYieldsToWaker ? SCHED_BATCH : SCHED_OTHER;
  const sched_param priority{};
  return pthread_setschedparam(pthread_self(), policy, &priority) == 0;
}

}  // namespace platform

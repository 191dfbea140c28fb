// State that has to exist once per process, not once per library.
//
// Every shared library of the system (the plug-in, the playback library)
// links its own static copy of this layer, yet thread ids and message queues
// must mean the same thing in all of them: the SDK hands its synthesis
// thread's id to the playback library, which posts WM_QUIT to it, just as
// Windows thread messages cross module boundaries. So the id counter, the
// key that holds each thread's id and the queue directory live here.
//
// The static local of an inline function with default visibility is a
// unique symbol: the dynamic linker binds every copy to the first one
// loaded, even across libraries opened with RTLD_LOCAL. The name carries a
// version because all copies must agree on the layout; change the layout,
// bump the version.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/posix/thread_queues.h"

namespace platform::posix_detail {

struct ProcessWideV1 {
  ProcessWideV1() { pthread_key_create(&thread_id_key, nullptr); }

  std::atomic<ThreadId> next_thread_id{1};
  // Each thread's id, readable by every copy of the layer.
  pthread_key_t thread_id_key{};
  QueueDirectory queues;
};

[[gnu::visibility("default")]] inline ProcessWideV1& ProcessWide() {
  // Never destroyed: threads may end (and unregister) during static
  // destruction of the process.
  static ProcessWideV1* state = new ProcessWideV1;
  return *state;
}

}  // namespace platform::posix_detail

// State that has to exist once per process, not once per library.
//
// Every shared library of the system (the plug-in, the playback library)
// links its own static copy of this layer, yet thread ids and message queues
// must mean the same thing in all of them: the SDK hands its synthesis
// thread's id to the playback library, which posts WM_QUIT to it, just as
// Windows thread messages cross module boundaries. So the id counter, the
// key that holds each thread's id and the queue directory live in one small
// shared library, liblorvane_process.so, that every copy of the layer
// links: the dynamic loader maps it once per process, whichever toolchain
// built the libraries and however they were opened. (Relying on the
// toolchain to merge a static local across RTLD_LOCAL libraries does not
// hold: GCC marks it a unique symbol, clang a weak one that each library
// binds to its own copy.)
//
// All copies of the layer read this record, so they must agree on its
// layout: change the layout, bump the version in the name.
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

// The process's one record, made on first use and never destroyed (threads
// may end, and unregister their queues, during static destruction).
[[gnu::visibility("default")]] ProcessWideV1& ProcessWide();

}  // namespace platform::posix_detail

// Lets thread creation give a new thread its queue before the thread runs.
#pragma once

#include "platform/thread.h"

namespace platform {

// Registers an empty queue for `thread_id`; the thread adopts it on its first
// queue operation. Posts made in between are kept.
void CreateMessageQueueFor(ThreadId thread_id);

// Drops a queue registered for a thread that will never run.
void DiscardMessageQueueOf(ThreadId thread_id);

}  // namespace platform

// Per-thread message queues.
//
// Every thread may own one queue. Threads created by platform::Thread own one
// from their start; any other thread gets one the first time it peeks, gets
// or waits. A queue lives as long as its thread. Messages are delivered in
// the order they were posted, WM_QUIT included.
#pragma once

#include <cstdint>

#include "platform/thread.h"

namespace platform {

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

// Message numbers shared across the system.
inline constexpr MessageId kMessageQuit = 0x0012;
inline constexpr MessageId kMessageUser = 0x0400;
inline constexpr MessageId kMessageWaveOutDone = 0x03BD;  // 957: a wave-out block has played

struct Message {
  MessageId message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Queues `message` for thread `thread_id`. Returns false, and does nothing
// else, when that thread has no queue (never created one, or has ended).
bool PostToThread(ThreadId thread_id, MessageId message, WParam wparam, LParam lparam);

// Creates the calling thread's queue if it has none yet.
void EnsureMessageQueue();

// Looks at the first message without waiting. With `remove` it is taken off
// the queue. Returns false when the queue is empty.
bool PeekThreadMessage(Message* out, bool remove);

// Waits for the next message and removes it. Returns false when that message
// is WM_QUIT (which is still stored in `out`), true for any other.
bool GetThreadMessage(Message* out);

// Waits up to `timeout_ms` (kInfinite from event.h: no limit) until the
// queue holds a message; removes nothing. Returns true when one is waiting.
bool WaitThreadMessage(std::uint32_t timeout_ms);

}  // namespace platform

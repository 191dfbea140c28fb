#include "platform/event.h"

#include <chrono>

namespace platform {

Event::Event(bool initially_set) { state_.signalled = initially_set; }

Event::~Event() = default;

// Notifies while holding the lock: a waiter that wakes may destroy the
// event as soon as Wait returns, so the notify must be done by then.
void Event::Set() {
  std::lock_guard lock(state_.mutex);
  state_.signalled = true;
  state_.signalled_cv.notify_one();
}

void Event::Reset() {
  std::lock_guard lock(state_.mutex);
  state_.signalled = false;
}

WaitResult Event::Wait(std::uint32_t timeout_ms) {
  std::unique_lock lock(state_.mutex);
  auto is_set = [this] { return state_.signalled; };
  if (timeout_ms == kInfinite) {
    state_.signalled_cv.wait(lock, is_set);
  } else if (!state_.signalled_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_set)) {
    return WaitResult::kTimeout;
  }
  state_.signalled = false;  // auto-reset: this wait consumes the signal
  return WaitResult::kSignalled;
}

}  // namespace platform

#include "platform/event.h"

#include <chrono>

namespace platform {

Event::Event(bool initially_set) : signalled_(initially_set) {}

// Notifies while holding the lock: a waiter that wakes may destroy the
// event as soon as Wait returns, so the notify must be done by then.
void Event::Set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  signalled_cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

WaitResult Event::Wait(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  auto is_set = [this] { return signalled_; };
  if (timeout_ms == kInfinite) {
    signalled_cv_.wait(lock, is_set);
  } else if (!signalled_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_set)) {
    return WaitResult::kTimeout;
  }
  signalled_ = false;  // auto-reset: this wait consumes the signal
  return WaitResult::kSignalled;
}

}  // namespace platform

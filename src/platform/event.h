// Auto-reset events and the results of waiting for them.
#pragma once

#include <cstdint>

#include "platform/native.h"

namespace platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// Wait results keep the numbers that the system logs.
enum class WaitResult : std::uint32_t {
  kSignalled = 0,
  kTimeout = 258,
  kFailed = 0xFFFFFFFFu,
};

// An auto-reset event: Set() releases exactly one waiter, or, when nobody
// waits, stays set until one wait consumes it.
class Event {
 public:
  explicit Event(bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();

  // Waits up to `timeout_ms` (kInfinite: no limit); 0 only polls.
  WaitResult Wait(std::uint32_t timeout_ms);

 private:
  native::EventState state_;
};

}  // namespace platform

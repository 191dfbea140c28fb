#include "platform/event.h"

#include <windows.h>

#include <new>

namespace platform {

// Without a handle the event could neither be set nor waited for: that is
// an out-of-memory condition, reported as such.
Event::Event(bool initially_set) {
  state_.handle = ::CreateEventA(nullptr, /*bManualReset=*/FALSE, initially_set ? TRUE : FALSE, nullptr);
  if (state_.handle == nullptr) throw std::bad_alloc();
}

Event::~Event() { ::CloseHandle(state_.handle); }

void Event::Set() { ::SetEvent(state_.handle); }

void Event::Reset() { ::ResetEvent(state_.handle); }

WaitResult Event::Wait(std::uint32_t timeout_ms) {
  switch (::WaitForSingleObject(state_.handle, timeout_ms)) {
    case WAIT_OBJECT_0:
      return WaitResult::kSignalled;
    case WAIT_TIMEOUT:
      return WaitResult::kTimeout;
    default:
      return WaitResult::kFailed;
  }
}

}  // namespace platform

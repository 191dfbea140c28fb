#include "log/log_state.h"

#include <cstdlib>
#include <mutex>

namespace lorvane_log {

namespace {

std::atomic<bool> logging_open{true};

void MarkLoggingClosed() { logging_open.store(false, std::memory_order_release); }

}  // namespace

bool LoggingOpen() noexcept { return logging_open.load(std::memory_order_acquire); }

void CloseLoggingAtExit() noexcept {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(MarkLoggingClosed); });
}

}  // namespace lorvane_log

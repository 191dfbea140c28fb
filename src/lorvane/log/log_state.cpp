#include "log/log_state.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "log/log_writer.h"

namespace lorvane_log {

namespace {

// Threads log while a test (or the next setup) replaces the logger, so the
// pointer is copied under a lock and each call logs through its own copy.
struct LoggerSlot {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<LogWriter> writer;      // what `logger` writes through, unless a test replaced it
  DeferredFileSink* held_sink = nullptr;  // the writer's, while `logger` is the writer's logger

  // Under `mutex`, after `logger` or `writer` changed.
  void UpdateHeldSink() { held_sink = writer != nullptr && logger == writer->logger() ? writer->held_sink() : nullptr; }
};

// Built on first use, which comes before CloseLoggingAtExit registers its
// handler: the slot is therefore destroyed after logging has closed.
LoggerSlot& Slot() {
  static LoggerSlot slot;
  return slot;
}

std::atomic<bool> logging_open{true};

void MarkLoggingClosed() { logging_open.store(false, std::memory_order_release); }

}  // namespace

std::shared_ptr<spdlog::logger> PluginLogger() {
  LoggerSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.logger;
}

LogTarget TargetFor(spdlog::level::level_enum level) {
  LoggerSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (slot.logger == nullptr || !slot.logger->should_log(level)) return LogTarget{};
  return LogTarget{slot.logger, slot.held_sink};
}

std::shared_ptr<spdlog::logger> ReplaceLogger(std::shared_ptr<spdlog::logger> logger) {
  LoggerSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  std::shared_ptr<spdlog::logger> previous = std::exchange(slot.logger, std::move(logger));
  slot.UpdateHeldSink();
  return previous;
}

void InstallLogWriter(std::shared_ptr<LogWriter> writer) {
  std::shared_ptr<LogWriter> previous;
  LoggerSlot& slot = Slot();
  {
    std::lock_guard lock(slot.mutex);
    slot.logger = writer != nullptr ? writer->logger() : nullptr;
    previous = std::exchange(slot.writer, std::move(writer));
    slot.UpdateHeldSink();
  }
  // Written out and stopped outside the lock, which every logging thread
  // takes.
  previous.reset();
}

void FlushLog() {
  std::shared_ptr<LogWriter> writer;
  LoggerSlot& slot = Slot();
  {
    std::lock_guard lock(slot.mutex);
    if (slot.writer == nullptr || slot.logger != slot.writer->logger()) return;
    writer = slot.writer;
  }
  writer->Flush();
}

bool LoggingOpen() noexcept { return logging_open.load(std::memory_order_acquire); }

void CloseLoggingAtExit() noexcept {
  static std::once_flag registered;
  std::call_once(registered, [] {
    Slot();
    std::atexit(MarkLoggingClosed);
  });
}

}  // namespace lorvane_log

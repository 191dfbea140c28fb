// The queue between the threads that log and the log's sinks: spdlog's async
// logger on a writer thread of the plug-in's own, so that a host thread in
// Speak, Stop or SetAttribute only queues a line and never waits for a file.
//
// - The queue is bounded; when it is full the oldest lines make room (a
//   burst of debug lines never blocks a host thread).
// - The sinks are flushed once a second, when a warning or an error is
//   logged, and when the queue goes (at unload).
// - A thread that logs a warning or an error waits until that line is
//   written and flushed (AwaitWritten), so a host that crashes right after
//   still leaves every warning in the file.
//
// Threads: any thread logs through logger(); the writer thread belongs to
// spdlog's thread pool, owned here; the flusher thread is this object's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>

namespace lorvane_log {

class LogQueue {
 public:
  // Lines the queue holds before the oldest make room.
  static constexpr std::size_t kQueueLines = 8192;
  static constexpr std::chrono::milliseconds kFlushInterval{1000};
  // The longest AwaitWritten waits: a flush pushed out of a full queue
  // never comes.
  static constexpr std::chrono::milliseconds kAwaitLimit{1000};

  // An async logger named `name` over `sinks`, its writer and its flusher
  // started. Throws what spdlog or the threads throw.
  LogQueue(const std::string& name, std::vector<spdlog::sink_ptr> sinks);
  // Writes and flushes what is queued, then stops both threads.
  ~LogQueue();
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }

  // Returns once every line the calling thread queued before the call has
  // been written and flushed, or after kAwaitLimit.
  void AwaitWritten();

 private:
  class FlushCounter;

  // Queues a flush behind every line queued so far; its ticket.
  std::uint64_t PostFlush();
  void FlushEverySecond();

  std::shared_ptr<FlushCounter> counter_;
  std::shared_ptr<spdlog::details::thread_pool> pool_;
  std::shared_ptr<spdlog::logger> logger_;

  // Flush tickets are handed out in the order the flushes are queued.
  std::mutex post_mutex_;
  std::uint64_t posted_ = 0;

  std::mutex flusher_mutex_;
  std::condition_variable flusher_wake_;
  bool stopping_ = false;
  std::thread flusher_;
};

}  // namespace lorvane_log

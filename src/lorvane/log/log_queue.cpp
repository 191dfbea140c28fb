#include "log/log_queue.h"

#include <utility>

#include <spdlog/sinks/base_sink.h>

namespace lorvane_log {

// The last sink of the logger: it writes nothing and counts the flushes the
// writer thread has carried out. The writer flushes the sinks in order, so
// when this one counts a flush the file before it is flushed too.
class LogQueue::FlushCounter final : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg&) override {}
  void flush() override {
    {
      std::lock_guard lock(mutex_);
      ++flushed_;
    }
    changed_.notify_all();
  }
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

  // Waits until `ticket` flushes have been carried out, or `limit` passed.
  void AwaitFlushes(std::uint64_t ticket, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return flushed_ >= ticket; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t flushed_ = 0;
};

LogQueue::LogQueue(const std::string& name, std::vector<spdlog::sink_ptr> sinks)
    : counter_(std::make_shared<FlushCounter>()),
      pool_(std::make_shared<spdlog::details::thread_pool>(kQueueLines, 1)) {
  sinks.push_back(counter_);
  logger_ = std::make_shared<spdlog::async_logger>(name, sinks.begin(), sinks.end(), pool_,
                                                   spdlog::async_overflow_policy::overrun_oldest);
  // Every flush goes through PostFlush, which counts it; one the logger
  // queued by itself would throw the tickets out of step.
  logger_->flush_on(spdlog::level::off);
  flusher_ = std::thread([this] { FlushEverySecond(); });
}

LogQueue::~LogQueue() {
  {
    std::lock_guard lock(flusher_mutex_);
    stopping_ = true;
  }
  flusher_wake_.notify_all();
  flusher_.join();
  AwaitWritten();
  // The pool's destructor lets the writer finish the queue, then joins it.
  logger_.reset();
  pool_.reset();
}

std::uint64_t LogQueue::PostFlush() {
  std::lock_guard lock(post_mutex_);
  logger_->flush();
  return ++posted_;
}

void LogQueue::AwaitWritten() { counter_->AwaitFlushes(PostFlush(), kAwaitLimit); }

void LogQueue::FlushEverySecond() {
  std::unique_lock lock(flusher_mutex_);
  while (!flusher_wake_.wait_for(lock, kFlushInterval, [&] { return stopping_; })) {
    PostFlush();
  }
}

}  // namespace lorvane_log

#include "log/log_writer.h"

#include "log/deferred_file_sink.h"

namespace lorvane_log {

LogWriter::LogWriter(const std::string& name, std::vector<spdlog::sink_ptr> sinks)
    : logger_(std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end())) {
  // A console (or any second sink) must see every line at once.
  if (sinks.size() == 1) held_sink_ = dynamic_cast<DeferredFileSink*>(sinks.front().get());
  // The file sink writes warnings and errors by itself; everything else
  // waits for the next flush.
  logger_->flush_on(spdlog::level::off);
  flusher_ = std::thread([this] { FlushEverySecond(); });
}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  flusher_.join();
  Flush();
}

void LogWriter::Flush() { logger_->flush(); }

void LogWriter::FlushEverySecond() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kFlushInterval, [&] { return stopping_; })) {
    lock.unlock();
    Flush();
    lock.lock();
  }
}

}  // namespace lorvane_log

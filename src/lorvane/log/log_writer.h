// The plug-in's logger and the thread that writes its file once a second.
//
// Lines are held in memory by the file sink (deferred_file_sink.h) until a
// flush: once a second from this object's thread, at once for a warning or
// an error, on Flush() (TerminateDLL), and when the writer goes (unload). A
// host thread in Speak, Stop or SetAttribute only formats its lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/logger.h>

namespace lorvane_log {

class DeferredFileSink;

class LogWriter {
 public:
  static constexpr std::chrono::milliseconds kFlushInterval{1000};

  // A logger named `name` over `sinks`, and the thread that flushes it.
  // Throws what spdlog or the thread throws.
  LogWriter(const std::string& name, std::vector<spdlog::sink_ptr> sinks);
  // Stops the thread and writes what the sinks hold.
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }
  // The file sink, when it is the logger's only sink; else null.
  DeferredFileSink* held_sink() const { return held_sink_; }

  // Writes every line logged so far and flushes the file.
  void Flush();

 private:
  void FlushEverySecond();

  std::shared_ptr<spdlog::logger> logger_;
  DeferredFileSink* held_sink_ = nullptr;  // owned by logger_
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread flusher_;
};

}  // namespace lorvane_log

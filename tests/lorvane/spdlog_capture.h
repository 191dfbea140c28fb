// Captures what the speech core logs: for one scope the plug-in's logger is a
// logger over a sink that keeps every line with its level and source.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "log/log_state.h"

namespace lorvane::test {

struct CapturedLine {
  spdlog::level::level_enum level;
  std::string message;
  std::string file;
  int line;
  std::string function;
};

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<CapturedLine> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size()),
                      msg.source.filename != nullptr ? msg.source.filename : "", msg.source.line,
                      msg.source.funcname != nullptr ? msg.source.funcname : ""});
  }
  void flush_() override {}

 private:
  std::vector<CapturedLine> lines_;
};

class SpdlogCapture {
 public:
  SpdlogCapture() : sink_(std::make_shared<CaptureSink>()) {
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_level(spdlog::level::trace);
    previous_ = lorvane_log::ReplaceLogger(logger);
  }
  ~SpdlogCapture() { lorvane_log::ReplaceLogger(previous_); }
  SpdlogCapture(const SpdlogCapture&) = delete;
  SpdlogCapture& operator=(const SpdlogCapture&) = delete;

  std::vector<CapturedLine> Lines() const { return sink_->Lines(); }

  // Lines whose message contains `text`.
  std::vector<CapturedLine> Matching(const std::string& text) const {
    std::vector<CapturedLine> found;
    for (const CapturedLine& line : Lines()) {
      if (line.message.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  bool Contains(const std::string& text) const { return !Matching(text).empty(); }

  // True when a line at `level` reads exactly `message`.
  bool Has(spdlog::level::level_enum level, const std::string& message) const {
    for (const CapturedLine& line : Lines()) {
      if (line.level == level && line.message == message) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<spdlog::logger> previous_;
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace lorvane::test

// The log's file sink: it writes to the file that the log created privately
// and holds open, so the file is never looked up by its name again, where a
// link or another file could have taken its place.
#pragma once

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include <spdlog/common.h>
#include <spdlog/sinks/base_sink.h>

#include "platform/private_files.h"

namespace lorvane_log {

class PrivateFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit PrivateFileSink(platform::FilePtr file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    // The logger reports what is thrown here on standard error.
    if (std::fwrite(formatted.data(), 1, formatted.size(), file_.get()) != formatted.size()) {
      throw spdlog::spdlog_ex("cannot write the log file", errno);
    }
  }
  void flush_() override { std::fflush(file_.get()); }

 private:
  platform::FilePtr file_;
};

}  // namespace lorvane_log

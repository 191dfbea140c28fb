// Collects the SDK's log lines through its log callback, every level.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "nxapi/nxapi.h"

namespace lorvane::test {

struct LogLine {
  std::string header;
  std::string message;
  int level;
};

class LogCapture {
 public:
  // Installs the capture as the SDK's log callback with every level on.
  LogCapture() {
    instance_ = this;
    NXAPI_SetCallback4Log(nullptr, &LogCapture::Callback);
    NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_INFO);
  }
  // Removes the callback; with none installed nothing is formatted, whatever
  // threshold is left behind.
  ~LogCapture() {
    NXAPI_SetCallback4Log(nullptr, nullptr);
    instance_ = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Lines whose message contains `text`, at `level` (or any level when -1).
  std::vector<LogLine> Matching(const std::string& text, int level = -1) const {
    std::vector<LogLine> found;
    for (const LogLine& line : Lines()) {
      if (line.message.find(text) != std::string::npos && (level < 0 || line.level == level)) {
        found.push_back(line);
      }
    }
    return found;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  static void Callback(const char* header, const char* message, int level, void*) {
    if (instance_ == nullptr) return;
    std::lock_guard lock(instance_->mutex_);
    instance_->lines_.push_back({header, message, level});
  }

  static inline LogCapture* instance_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace lorvane::test

/*
 * log() wraps each spdlog message in a CopiedLine and passes it to Hold(), which appends it to
 * held_. flush(), the destructor and urgent lines all end in WriteHeld(), which takes the whole
 * deque, formats each line with formatter_ and appends it to file_.
 */
#include "log/deferred_file_sink.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <spdlog/common.h>
#include <spdlog/pattern_formatter.h>

namespace lorvane_log {

DeferredFileSink::DeferredFileSink(platform::FilePtr file)
    : file_(std::move(file)), formatter_(std::make_unique<spdlog::pattern_formatter>()) {}

DeferredFileSink::~DeferredFileSink() {
  try {
    // A failed write throws spdlog_ex; it is caught here so the destructor never throws.
    WriteHeld();
  } catch (const spdlog::spdlog_ex&) {
    // Nothing is left to report it to.
  }
}

void DeferredFileSink::log(const spdlog::details::log_msg& message) { Hold(std::make_unique<CopiedLine>(message)); }

void DeferredFileSink::Hold(std::unique_ptr<HeldLine> line) {
  bool write_now = line->level() >= kWrittenAtOnce;
  {
    std::lock_guard lock(held_mutex_);
    held_.push_back(std::move(line));
    // Past the cap, a trace or debug line is dropped; when there is none, the whole batch is
    // written instead. For example, the 8193rd info line in a row forces a write.
    if (held_.size() > kHeldLines && !DropOldestDetail()) write_now = true;
  }
  // Called after held_mutex_ is released, since WriteHeld takes write_mutex_ before held_mutex_.
  if (write_now) WriteHeld();
}

void DeferredFileSink::flush() { WriteHeld(); }

void DeferredFileSink::set_pattern(const std::string& pattern) {
  set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void DeferredFileSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
  std::lock_guard lock(write_mutex_);
  formatter_ = std::move(formatter);
}

std::size_t DeferredFileSink::held_lines() {
  std::lock_guard lock(held_mutex_);
  return held_.size();
}

bool DeferredFileSink::DropOldestDetail() {
  for (auto line = held_.begin(); line != held_.end(); ++line) {
    if ((*line)->level() <= spdlog::level::debug) {
      held_.erase(line);
      return true;
    }
  }
  return false;
}

void DeferredFileSink::WriteHeld() {
  std::lock_guard write_lock(write_mutex_);
  std::deque<std::unique_ptr<HeldLine>> lines;
  {
    std::lock_guard lock(held_mutex_);
    // The swap empties held_ at once, so other threads can keep holding lines while this batch is
    // formatted and written.
    lines.swap(held_);
  }
  spdlog::memory_buf_t payload;
  spdlog::memory_buf_t formatted;
  for (const std::unique_ptr<HeldLine>& line : lines) {
    payload.clear();
    formatted.clear();
    formatter_->format(line->Message(payload), formatted);
    if (std::fwrite(formatted.data(), 1, formatted.size(), file_.get()) != formatted.size()) {
      throw spdlog::spdlog_ex("cannot write the log file", errno);
    }
  }
  std::fflush(file_.get());
}

}  // namespace lorvane_log

// The log's file sink. A line is copied as it was logged (its time taken
// then) and held in memory. The held lines are formatted and go to the file
// together, in order, when the log is flushed (once a second, by the log's
// flusher), at once when a warning or an error is logged (on that thread,
// before the call returns, so a host that crashes next still leaves it in
// the file), and when the sink goes. A host thread logging at the default
// level therefore never formats, never waits for the file, and wakes no
// other thread.
//
// A line may also come held already (Hold, held_line.h), unformatted: it
// takes its place among the others and is formatted when written.
//
// At most kHeldLines lines are held; beyond that the oldest trace or debug
// line makes room, and when only more important lines are held they are
// written out instead.
//
// The sink writes to the file that the log created privately and holds
// open, so the file is never looked up by its name again, where a link or
// another file could have taken its place.
//
// Locking: `held_mutex_` guards the held lines and is held only to add or
// take lines; `write_mutex_` guards the formatter and the file and orders
// the writes: it is taken before the lines are taken, so batches reach the
// file in the order they were held.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include "log/held_line.h"
#include "platform/private_files.h"

namespace lorvane_log {

class DeferredFileSink final : public spdlog::sinks::sink {
 public:
  static constexpr std::size_t kHeldLines = 8192;
  // Lines at this level or above are written before log() returns.
  static constexpr spdlog::level::level_enum kWrittenAtOnce = spdlog::level::warn;

  explicit DeferredFileSink(platform::FilePtr file);
  // Writes what is still held.
  ~DeferredFileSink() override;
  DeferredFileSink(const DeferredFileSink&) = delete;
  DeferredFileSink& operator=(const DeferredFileSink&) = delete;

  void log(const spdlog::details::log_msg& message) override;
  // Takes a line in as log() does; a warning or an error is written before
  // Hold returns.
  void Hold(std::unique_ptr<HeldLine> line);
  // Writes every held line and flushes the file. Throws spdlog_ex when the
  // file cannot be written; the lines are gone then.
  void flush() override;
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

  // Lines held now (for tests).
  std::size_t held_lines();

 private:
  // Under held_mutex_: drops the oldest trace or debug line; false when
  // there is none.
  bool DropOldestDetail();
  void WriteHeld();

  platform::FilePtr file_;
  std::mutex write_mutex_;
  std::mutex held_mutex_;
  std::unique_ptr<spdlog::formatter> formatter_;
  std::deque<std::unique_ptr<HeldLine>> held_;
};

}  // namespace lorvane_log

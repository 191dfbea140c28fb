// A log line held in memory until the log file is next written.
//
// A line logged through spdlog is formatted at once and held as a copy. A
// line below the level that is written at once may instead be held as its
// format and a copy of its arguments, and formatted only when it is written:
// a host thread in Speak then does not run the formatter, which is most of
// what a log line costs it. Only arguments that a copy fully captures are
// held that way: numbers, enums, characters and text (copied into a
// std::string, so that the caller's buffer may go); a line with any other
// argument is formatted at once.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/details/os.h>

namespace lorvane_log {

class HeldLine {
 public:
  virtual ~HeldLine() = default;
  // The line as the formatter takes it; its text may live in `payload`,
  // which must outlive the message.
  virtual spdlog::details::log_msg Message(spdlog::memory_buf_t& payload) const = 0;
  virtual spdlog::level::level_enum level() const = 0;
};

// A line spdlog has formatted already.
class CopiedLine final : public HeldLine {
 public:
  explicit CopiedLine(const spdlog::details::log_msg& message) : copy_(message) {}
  spdlog::details::log_msg Message(spdlog::memory_buf_t&) const override { return copy_; }
  spdlog::level::level_enum level() const override { return copy_.level; }

 private:
  spdlog::details::log_msg_buffer copy_;
};

namespace held_detail {

template <typename T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename T>
inline constexpr bool kIsText =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*> ||
    std::is_same_v<Bare<T>, std::string> || std::is_same_v<Bare<T>, std::string_view>;

template <typename T>
inline constexpr bool kIsValue = std::is_arithmetic_v<Bare<T>> || std::is_enum_v<Bare<T>>;

// What a held line keeps of an argument.
template <typename T>
using Kept = std::conditional_t<kIsText<T>, std::string, Bare<T>>;

template <typename T>
Kept<T> Keep(T&& argument) {
  if constexpr (std::is_array_v<Bare<T>>) {
    return std::string(argument);
  } else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>) {
    return argument != nullptr ? std::string(argument) : std::string("(null)");
  } else {
    return Kept<T>(std::forward<T>(argument));
  }
}

}  // namespace held_detail

// Whether a line with these arguments may be held unformatted.
template <typename... Args>
inline constexpr bool kFormatLater = ((held_detail::kIsText<Args> || held_detail::kIsValue<Args>)&&...);

// A line still to be formatted: its format (a string literal, checked at
// compile time) and copies of its arguments, with the time, place, thread
// and logger name of the call.
template <typename... Kept>
class DeferredLine final : public HeldLine {
 public:
  template <typename... Args>
  DeferredLine(std::string_view logger_name, spdlog::source_loc where, spdlog::level::level_enum line_level,
               std::string_view format, Args&&... args)
      : logger_name_(logger_name),
        where_(where),
        level_(line_level),
        time_(spdlog::log_clock::now()),
        thread_id_(spdlog::details::os::thread_id()),
        format_(format),
        arguments_(held_detail::Keep(std::forward<Args>(args))...) {}

  spdlog::details::log_msg Message(spdlog::memory_buf_t& payload) const override {
    try {
      std::apply(
          [&](const Kept&... kept) {
            fmt::vformat_to(fmt::appender(payload), fmt::string_view(format_.data(), format_.size()),
                            fmt::make_format_args(kept...));
          },
          arguments_);
    } catch (const fmt::format_error&) {
      // A format checked against a pointer's type that a copy cannot take.
      payload.clear();
      fmt::format_to(fmt::appender(payload), "(unformattable log line) {}", format_);
    }
    spdlog::details::log_msg message(time_, where_, logger_name_, level_,
                                     spdlog::string_view_t(payload.data(), payload.size()));
    message.thread_id = thread_id_;
    return message;
  }
  spdlog::level::level_enum level() const override { return level_; }

 private:
  std::string logger_name_;
  spdlog::source_loc where_;
  spdlog::level::level_enum level_;
  spdlog::log_clock::time_point time_;
  size_t thread_id_;
  std::string_view format_;  // a string literal
  std::tuple<Kept...> arguments_;
};

}  // namespace lorvane_log

// The speech core's log calls. Every line goes through the plug-in's own
// logger (never spdlog's default logger, which belongs to the host) and
// carries its source file, line and the qualified name of the function it was
// written in, so the log file shows where it came from. Lines are held in
// memory and written once a second; a warning or an error returns only once
// it is in the file, so a host that crashes next still leaves it there.
// The arguments use fmt's format strings, checked at compile time. Below a
// warning, a line whose arguments are numbers and text is held unformatted
// (held_line.h), so the calling thread only copies them.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "log/deferred_file_sink.h"
#include "log/function_name.h"
#include "log/held_line.h"
#include "log/log_state.h"

namespace lorvane_log {

template <typename... Args>
void Log(spdlog::source_loc where, spdlog::level::level_enum level, fmt::format_string<Args...> format,
         Args&&... args) {
  const LogTarget target = TargetFor(level);
  if (!target.logger) return;
  if constexpr (kFormatLater<Args...>) {
    if (target.held_sink != nullptr && level < DeferredFileSink::kWrittenAtOnce) {
      const fmt::string_view text = format;
      target.held_sink->Hold(std::make_unique<DeferredLine<held_detail::Kept<Args>...>>(
          target.logger->name(), where, level, std::string_view(text.data(), text.size()),
          std::forward<Args>(args)...));
      return;
    }
  }
  target.logger->log(where, level, format, std::forward<Args>(args)...);
}

}  // namespace lorvane_log

// Logs at an spdlog level chosen at run time.
#define LV_LOG(lv_level, ...)                                                                                          \
  do {                                                                                                                 \
    static constexpr ::lorvane_log::FunctionName lv_function_name_(__PRETTY_FUNCTION__);                               \
    const ::spdlog::level::level_enum lv_level_ = (lv_level);                                                          \
    if (::lorvane_log::LoggingOpen()) {                                                                                \
      ::lorvane_log::Log(::spdlog::source_loc{__FILE__, __LINE__, lv_function_name_.c_str()}, lv_level_, __VA_ARGS__); \
    }                                                                                                                  \
  } while (false)

#define LV_TRACE(...) LV_LOG(::spdlog::level::trace, __VA_ARGS__)
#define LV_DEBUG(...) LV_LOG(::spdlog::level::debug, __VA_ARGS__)
#define LV_INFO(...) LV_LOG(::spdlog::level::info, __VA_ARGS__)
#define LV_WARN(...) LV_LOG(::spdlog::level::warn, __VA_ARGS__)
#define LV_ERROR(...) LV_LOG(::spdlog::level::err, __VA_ARGS__)
#define LV_CRITICAL(...) LV_LOG(::spdlog::level::critical, __VA_ARGS__)

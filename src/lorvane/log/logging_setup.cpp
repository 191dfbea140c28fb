// Setting up the plug-in's log when the library loads.
#include "log/logging_setup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "log/log.h"
#include "platform/console.h"

namespace {

constexpr char kLoggerName[] = "multi_sink";
constexpr char kConsolePattern[] = "[%^%l%$] %v";
constexpr char kFilePattern[] = "[%D %H:%M:%S.%e] [%l] %v *** %s:%#@%!";
constexpr char kLineEnd[] = "\r\n";

void UsePattern(spdlog::sinks::sink& sink, const char* pattern) {
  sink.set_formatter(
      std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, kLineEnd));
}

spdlog::sink_ptr MakeConsoleSink() {
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  UsePattern(*sink, kConsolePattern);
  return sink;
}

spdlog::sink_ptr MakeFileSink() {
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(GetLogFilePath(), true);
  UsePattern(*sink, kFilePattern);
  return sink;
}

// Replaces the default logger with "multi_sink" over `sinks`. The library's
// built-in default logger writes to standard output, which on a host without
// a console may be a pipe carrying the host's own data; so even without any
// sink the logger is replaced (and then drops everything).
void InstallLogger(std::vector<spdlog::sink_ptr> sinks) {
  spdlog::drop(kLoggerName);
  auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
  spdlog::register_logger(logger);
  spdlog::set_default_logger(logger);
}

void ReportSetupFailure(const std::exception& failure) {
  std::fprintf(stderr, "Log initialization failed: %s\n", failure.what());
}

void ApplyLevel(int level) {
  const auto spdlog_level = static_cast<spdlog::level::level_enum>(level);
  spdlog::set_level(spdlog_level);
  spdlog::default_logger_raw()->flush_on(spdlog_level);
}

}  // namespace

bool HostHasConsole() {
  const char* console = std::getenv("LORVANE_LOG_CONSOLE");
  if (console != nullptr && std::string(console) == "0") return false;
  return platform::StandardOutputIsTerminal();
}

// The logger is installed before the settings are read (at info level, as the
// built-in logger would be), so that what the settings steps report lands in
// the log file too rather than on a standard output that may not be a console.
void LoggingSetup() {
  // The console already takes UTF-8 here; there is no code page to set.
  std::vector<spdlog::sink_ptr> sinks;
  try {
    if (HostHasConsole()) sinks.push_back(MakeConsoleSink());
    sinks.push_back(MakeFileSink());
  } catch (const std::exception& failure) {
    ReportSetupFailure(failure);
  }
  try {
    InstallLogger(sinks);
    lorvane_log::CloseLoggingAtExit();
    spdlog::set_level(spdlog::level::info);
    AddRegistryEntries();
    ApplyLevel(GetLogLevelFromRegistry());
    LV_TRACE("Logging Setup complete");
  } catch (const std::exception& failure) {
    ReportSetupFailure(failure);
  }
}

// Setting up the plug-in's log when the library loads.
#include "log/logging_setup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "log/deferred_file_sink.h"
#include "log/log.h"
#include "log/log_writer.h"
#include "platform/console.h"

namespace {

constexpr char kConsolePattern[] = "[%^%l%$] %v";
constexpr char kFilePattern[] = "[%D %H:%M:%S.%e] [%l] %v *** %s:%#@%!";
constexpr char kLineEnd[] = "\r\n";

void UsePattern(spdlog::sinks::sink& sink, const char* pattern) {
  sink.set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, kLineEnd));
}

spdlog::sink_ptr MakeConsoleSink() {
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  UsePattern(*sink, kConsolePattern);
  return sink;
}

spdlog::sink_ptr MakeFileSink(platform::FilePtr file) {
  auto sink = std::make_shared<lorvane_log::DeferredFileSink>(std::move(file));
  UsePattern(*sink, kFilePattern);
  return sink;
}

void ReportSetupFailure(const char* problem) { std::fprintf(stderr, "Log initialization failed: %s\n", problem); }

// The sinks the log can have; what cannot be made is reported and left out.
std::vector<spdlog::sink_ptr> MakeSinks() {
  std::vector<spdlog::sink_ptr> sinks;
  try {
    if (HostHasConsole()) sinks.push_back(MakeConsoleSink());
    platform::PrivateFile log_file = CreateLogFile();
    if (!log_file.file) {
      ReportSetupFailure(log_file.problem.c_str());
      return sinks;
    }
    sinks.push_back(MakeFileSink(std::move(log_file.file)));
  } catch (const std::exception& failure) {
    ReportSetupFailure(failure.what());
  }
  return sinks;
}

// Flushing is the log writer's: once a second, and at once for warnings and
// errors.
void ApplyLevel(spdlog::logger& logger, int level) { logger.set_level(static_cast<spdlog::level::level_enum>(level)); }

}  // namespace

bool HostHasConsole() {
  const char* console = std::getenv("LORVANE_LOG_CONSOLE");
  if (console != nullptr && std::string(console) == "0") return false;
  return platform::StandardOutputIsTerminal();
}

// The logger is installed before the settings are read (at info level), so
// that what the settings steps report lands in the log file too. It is the
// plug-in's alone: spdlog's default logger, its registry and the levels of
// the host's loggers are left as the host set them. Without any sink the
// logger still exists and drops everything.
void LoggingSetup() {
  // The console already takes UTF-8 here; there is no code page to set.
  std::vector<spdlog::sink_ptr> sinks = MakeSinks();
  try {
    auto writer = std::make_shared<lorvane_log::LogWriter>(kLoggerName, std::move(sinks));
    const std::shared_ptr<spdlog::logger> logger = writer->logger();
    logger->set_level(spdlog::level::info);
    lorvane_log::InstallLogWriter(std::move(writer));
    lorvane_log::CloseLoggingAtExit();
    AddRegistryEntries();
    ApplyLevel(*logger, GetLogLevelFromRegistry());
    LV_TRACE("Logging Setup complete");
  } catch (const std::exception& failure) {
    ReportSetupFailure(failure.what());
  }
}

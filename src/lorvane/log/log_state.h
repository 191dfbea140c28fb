// The plug-in's own logger, and whether logging can still be used.
//
// The plug-in never uses spdlog's registry: a host that loads it may use
// spdlog itself (the shared library, so one registry for both), and its
// default logger, its loggers and their levels stay its own. The logger
// lives here from load to unload and is released with the library.
//
// At process exit the logger is destroyed before the libraries' own
// destructors run, and the plug-in's unload hook still tears the speech
// core down (and logs) then; log calls are dropped from that point on.
#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace lorvane_log {

class DeferredFileSink;

// The plug-in's logger; null before the log is set up.
std::shared_ptr<spdlog::logger> PluginLogger();

// The plug-in's logger, and its file sink when that is the logger's only
// sink: lines may then be handed to the sink unformatted (held_line.h).
struct LogTarget {
  std::shared_ptr<spdlog::logger> logger;
  DeferredFileSink* held_sink = nullptr;  // lives as long as `logger`
};
// The target of a line at `level`: empty when the logger would drop it, so
// that a line below the log's level costs no more than a look.
LogTarget TargetFor(spdlog::level::level_enum level);

// Makes `logger` (may be null) the plug-in's logger; returns the one before.
std::shared_ptr<spdlog::logger> ReplaceLogger(std::shared_ptr<spdlog::logger> logger);

class LogWriter;

// Makes `writer`'s logger the plug-in's logger and keeps the writer (the
// one before goes, after writing what it holds) until the next writer or
// the library's unload.
void InstallLogWriter(std::shared_ptr<LogWriter> writer);

// Writes every line logged so far to the file. Does nothing while the
// plug-in's logger is not its writer's (a test's capture).
void FlushLog();

// False once the process has begun to exit; log calls are dropped from then.
bool LoggingOpen() noexcept;

// Arranges for logging to close when the process exits, before the logger
// goes (exit handlers run in reverse order of registration).
void CloseLoggingAtExit() noexcept;

}  // namespace lorvane_log

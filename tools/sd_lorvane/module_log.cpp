/*
 * Keeps one process-wide log state behind a mutex: a level threshold for standard error and an
 * optional debug file. Each message is stamped with the UTC time. Standard error gets a message
 * only at or below the threshold, while the debug file, when open, gets every message.
 */
#include "module_log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace sd_lorvane {

namespace {

struct LogState {
  std::mutex mutex;
  int level = static_cast<int>(LogLevel::kWarning);
  std::FILE* debug_file = nullptr;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return "error";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kDebug:
      return "debug";
  }
  return "";
}

}  // namespace

void Log(LogLevel level, const std::string& message) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const bool to_stderr = static_cast<int>(level) <= state.level;
  // Skips the clock and the formatting when neither destination would take the message.
  if (!to_stderr && state.debug_file == nullptr) return;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (to_stderr) std::fprintf(stderr, "%s sd_lorvane %s: %s\n", stamp, LevelName(level), message.c_str());
  if (state.debug_file != nullptr) {
    std::fprintf(state.debug_file, "%s sd_lorvane %s: %s\n", stamp, LevelName(level), message.c_str());
    std::fflush(state.debug_file);
  }
}

void SetLogLevel(int server_level) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // The server's 1..5 onto errors ... debug.
  state.level = server_level <= 1 ? 1 : server_level >= 5 ? 4 : server_level - 1;
}

bool SetDebugFile(const std::string& path) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::FILE* opened = nullptr;
  if (!path.empty()) {
    opened = std::fopen(path.c_str(), "a");
    if (opened == nullptr) return false;
  }
  // The old file closes only after the new one has opened, so a failed open keeps the current
  // debug file.
  if (state.debug_file != nullptr) std::fclose(state.debug_file);
  state.debug_file = opened;
  return true;
}

}  // namespace sd_lorvane

// The installed callback may be replaced while other threads work and log,
// so the three settings are read and written together under a lock; the
// callback itself runs outside it.
#include "module_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kLineSize = 512;
constexpr const char* kLevelTags[] = {"INF", "TRC", "DBG", "WARN", "ERROR", "FATAL"};

struct LogSettings {
  NXAPI_LOG_CALLBACK callback;
  int threshold;
  void* user;
};

std::mutex g_logLock;
LogSettings g_logSettings = {nullptr, NXAPI_LOG_NONE, nullptr};

LogSettings CurrentSettings() {
  std::lock_guard<std::mutex> hold(g_logLock);
  return g_logSettings;
}

const char* FileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

__attribute__((format(printf, 5, 0))) void Deliver(const LogSettings& settings, int level,
                                                   const char* file, int line, const char* format,
                                                   va_list arguments) {
  // Levels outside the table have no tag, and the top threshold mutes all.
  if (settings.callback == nullptr || level < NXAPI_LOG_INFO || level > NXAPI_LOG_FATAL ||
      level < settings.threshold) {
    return;
  }
  char header[kLineSize];
  std::snprintf(header, sizeof header, "[%s] %s:%d", kLevelTags[level], FileNameOf(file), line);
  char message[kLineSize];
  std::vsnprintf(message, sizeof message, format, arguments);
  settings.callback(header, message, level, settings.user);
}

}  // namespace

void module_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user) {
  std::lock_guard<std::mutex> hold(g_logLock);
  g_logSettings = {callback, threshold, user};
}

void module_log(int level, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Deliver(CurrentSettings(), level, file, line, format, arguments);
  va_end(arguments);
}

void module_log_to(NXAPI_LOG_CALLBACK callback, int threshold, int level, const char* file, int line,
                   const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Deliver({callback, threshold, nullptr}, level, file, line, format, arguments);
  va_end(arguments);
}

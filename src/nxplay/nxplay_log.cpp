// The settings may be replaced while play threads log, so they are read and
// written together under a lock; the callback itself runs outside it.
#include "nxplay_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kLineSize = 512;

struct LogSettings {
  NXAPI_LOG_CALLBACK callback;
  int threshold;
};

std::mutex g_logLock;
// Nothing is delivered until a caller lowers the threshold.
LogSettings g_logSettings = {nullptr, NXAPI_LOG_NONE};

LogSettings CurrentSettings() {
  std::lock_guard<std::mutex> hold(g_logLock);
  return g_logSettings;
}

// Sources may have been built on either kind of path.
const char* BaseName(const char* path) {
  const char* backslash = std::strrchr(path, '\\');
  const char* name = backslash != nullptr ? backslash + 1 : path;
  const char* slash = std::strrchr(name, '/');
  return slash != nullptr ? slash + 1 : name;
}

const char* TagOf(int level) {
  switch (level) {
    case NXAPI_LOG_TRACE:
      return "TRC";
    case NXAPI_LOG_ERROR:
      return "ERROR";
    default:
      return "FATAL";
  }
}

}  // namespace

void nxplay_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* /*user*/) {
  // The user value is kept by the interface but callbacks always get null.
  std::lock_guard<std::mutex> hold(g_logLock);
  g_logSettings = {callback, threshold};
}

void nxplay_log(int level, const char* file, int line, const char* format, ...) {
  const LogSettings settings = CurrentSettings();
  if (settings.callback == nullptr || settings.threshold > level) {
    return;
  }
  char header[kLineSize];
  std::snprintf(header, sizeof header, "[%s] %s:%d", TagOf(level), BaseName(file), line);
  char message[kLineSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  settings.callback(header, message, level, nullptr);
}

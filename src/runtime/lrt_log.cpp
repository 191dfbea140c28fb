/*
 * Formats and hands out log lines. lrt_log_to asks lrt_log_wanted first, then lrt_log_deliver
 * builds the header and message in fixed buffers and calls the host callback. Settings are written
 * and copied out whole under their mutex, so the callback itself runs with no lock held.
 */
#include "lrt_log.h"

#include <cstdio>
#include <cstring>

namespace {

// The level names as they open each header, indexed by level.
constexpr const char* kLevelTags[] = {"INF", "TRC", "DBG", "WARN", "ERROR", "FATAL"};

}  // namespace

const char* lrt_log_tag(int level) {
  // Levels outside this range have no tag, and lrt_log_wanted drops them for that reason.
  if (level < NXAPI_LOG_INFO || level > NXAPI_LOG_FATAL) return nullptr;
  return kLevelTags[level];
}

const char* lrt_log_file_name(const char* path) {
  // Sources may have been built on either kind of path: keep what follows
  // the last backslash, then what follows the last slash in that.
  if (path == nullptr) return "";
  const char* name = path;
  // For "src\runtime/lrt_log.cpp", the backslash step leaves "runtime/lrt_log.cpp" and the slash
  // step leaves "lrt_log.cpp".
  if (const char* backslash = std::strrchr(name, '\\')) name = backslash + 1;
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  return name;
}

void lrt_log_header(char* header, std::size_t size, const char* tag, const char* file, int line) {
  // snprintf cuts the header to size - 1 characters and always ends it with a zero.
  std::snprintf(header, size, "[%s] %s:%d", tag, lrt_log_file_name(file), line);
}

void lrt_log_deliver(NXAPI_LOG_CALLBACK callback, void* user, int level, const char* file, int line, const char* format,
                     va_list arguments) {
  char header[LRT_LOG_LINE_SIZE];
  lrt_log_header(header, sizeof header, lrt_log_tag(level), file, line);
  // Starts empty, so a null format delivers "" as the message.
  char message[LRT_LOG_LINE_SIZE] = "";
  if (format != nullptr) std::vsnprintf(message, sizeof message, format, arguments);
  callback(header, message, level, user);
}

void lrt_log_install(LrtLogSettings* settings, NXAPI_LOG_CALLBACK callback, int threshold, void* user) {
  std::lock_guard<std::mutex> hold(settings->lock);
  settings->callback = callback;
  settings->threshold = threshold;
  settings->user = user;
}

LrtLogTarget lrt_log_target(LrtLogSettings* settings) {
  std::lock_guard<std::mutex> hold(settings->lock);
  // The copy is taken under the lock, so a concurrent install can never pair one callback with
  // another's user pointer.
  return {settings->callback, settings->threshold, settings->user};
}

bool lrt_log_wanted(const LrtLogTarget& target, int level) {
  return target.callback != nullptr && lrt_log_tag(level) != nullptr && level >= target.threshold;
}

void lrt_log_to(const LrtLogTarget& target, int level, const char* file, int line, const char* format,
                va_list arguments) {
  if (!lrt_log_wanted(target, level)) return;
  lrt_log_deliver(target.callback, target.user, level, file, line, format, arguments);
}

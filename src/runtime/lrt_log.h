// The log-line format every library shares: a "[TAG] file:line" header and
// a printf-formatted message, each cut to LRT_LOG_LINE_SIZE - 1 characters,
// handed to a host callback with the line's level. Front ends keep their
// own settings and macros and leave the formatting to these functions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <mutex>

#include "lrt_attributes.h"
#include "nxapi/nxapi_callbacks.h"

#define LRT_LOG_LINE_SIZE 512

// "INF", "TRC", "DBG", "WARN", "ERROR" or "FATAL"; null outside the levels.
const char* lrt_log_tag(int level);

// The file name of a source path written with either separator ("" for null).
const char* lrt_log_file_name(const char* path);

// "[tag] file:line" into header, cut to fit.
void lrt_log_header(char* header, std::size_t size, const char* tag, const char* file, int line);

// Formats and delivers one line at `level`, whose tag must exist. A null
// format gives an empty message.
void lrt_log_deliver(NXAPI_LOG_CALLBACK callback, void* user, int level, const char* file, int line, const char* format,
                     va_list arguments) LRT_PRINTF(6, 0);

// A callback with its threshold, replaced while other threads log: read and
// written whole under the lock, the callback itself called outside it.
struct LrtLogSettings {
  std::mutex lock;
  NXAPI_LOG_CALLBACK callback = nullptr;
  int threshold = NXAPI_LOG_NONE;  // nothing goes out until a host lowers it
  void* user = nullptr;
};

struct LrtLogTarget {
  NXAPI_LOG_CALLBACK callback;
  int threshold;
  void* user;
};

void lrt_log_install(LrtLogSettings* settings, NXAPI_LOG_CALLBACK callback, int threshold, void* user);
LrtLogTarget lrt_log_target(LrtLogSettings* settings);

// True when a line of `level` goes to `target`: a callback is there, the
// level is one of the six and reaches the threshold.
bool lrt_log_wanted(const LrtLogTarget& target, int level);

// Formats and delivers a line when the target wants it.
void lrt_log_to(const LrtLogTarget& target, int level, const char* file, int line, const char* format,
                va_list arguments) LRT_PRINTF(5, 0);

/*
 * Forwards module log lines to the runtime logger. One file-local settings object holds what
 * module_log_install stores, and module_log formats through it.
 */
#include "module_log.h"

#include <cstdarg>

#include "lrt_log.h"

namespace {

LrtLogSettings g_logSettings;

}  // namespace

void module_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* user) {
  lrt_log_install(&g_logSettings, callback, threshold, user);
}

void module_log(int level, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  lrt_log_to(lrt_log_target(&g_logSettings), level, file, line, format, arguments);
  va_end(arguments);
}

void module_log_to(NXAPI_LOG_CALLBACK callback, int threshold, int level, const char* file, int line,
                   const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // A one-off target built from the arguments; the installed settings are neither used nor
  // changed.
  lrt_log_to({callback, threshold, nullptr}, level, file, line, format, arguments);
  va_end(arguments);
}

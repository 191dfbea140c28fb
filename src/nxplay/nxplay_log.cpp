// The settings may be replaced while play threads log; the runtime keeps
// them whole under its lock and calls the callback outside it.
#include "nxplay_log.h"

#include <cstdarg>

#include "lrt_log.h"

namespace {

// Nothing is delivered until a caller lowers the threshold.
LrtLogSettings g_logSettings;

}  // namespace

void nxplay_log_install(NXAPI_LOG_CALLBACK callback, int threshold, void* /*user*/) {
  // The user value is kept by the interface but callbacks always get null.
  lrt_log_install(&g_logSettings, callback, threshold, nullptr);
}

void nxplay_log(int level, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  lrt_log_to(lrt_log_target(&g_logSettings), level, file, line, format, arguments);
  va_end(arguments);
}

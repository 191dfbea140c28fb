#include "qw_log.h"

#include "lrt_log.h"

namespace {

// The wrapper's lines carry this header instead of a source position.
constexpr char kHeader[] = "qwwrapper";

LrtLogSettings g_logSettings;

}  // namespace

void qw_log_install(NXAPI_LOG_CALLBACK callback, int threshold) {
  lrt_log_install(&g_logSettings, callback, threshold, nullptr);
}

void qw_log(int level, const char* message) {
  const LrtLogTarget target = lrt_log_target(&g_logSettings);
  if (lrt_log_wanted(target, level)) target.callback(kHeader, message, level, nullptr);
}

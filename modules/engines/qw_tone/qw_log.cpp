#include "qw_log.h"

#include <mutex>

namespace {

constexpr char kHeader[] = "qwwrapper";

std::mutex g_log_lock;
NXAPI_LOG_CALLBACK g_callback = nullptr;
int g_threshold = NXAPI_LOG_NONE;

}  // namespace

void qw_log_install(NXAPI_LOG_CALLBACK callback, int threshold) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  g_callback = callback;
  g_threshold = threshold;
}

void qw_log(int level, const char* message) {
  NXAPI_LOG_CALLBACK callback;
  int threshold;
  {
    std::lock_guard<std::mutex> hold(g_log_lock);
    callback = g_callback;
    threshold = g_threshold;
  }
  if (callback != nullptr && level >= threshold) callback(kHeader, message, level, nullptr);
}

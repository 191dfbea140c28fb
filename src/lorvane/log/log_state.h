// Whether the logging library can still be used. At process exit its
// registry is destroyed before the libraries' own destructors run, and the
// plug-in's unload hook still tears the speech core down (and logs) then.
#pragma once

#include <atomic>

namespace lorvane_log {

// False once the process has begun to exit; log calls are dropped from then.
bool LoggingOpen() noexcept;

// Arranges for logging to close when the process exits, before the logging
// library's registry goes. Call once the default logger is installed, so that
// the registry exists already (exit handlers run in reverse order).
void CloseLoggingAtExit() noexcept;

}  // namespace lorvane_log

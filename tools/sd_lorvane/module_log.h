// The module's log: standard error, which the server sends to the module's
// log file, and the file named by the protocol's DEBUG ON.
#pragma once

#include <string>

namespace sd_lorvane {

enum class LogLevel { kError = 1, kWarning = 2, kInfo = 3, kDebug = 4 };

void Log(LogLevel level, const std::string& message);

// The server's log level (1 errors only ... 5 everything).
void SetLogLevel(int server_level);

// Also writes to `path` from now on (false when it cannot be opened); an
// empty path stops that.
bool SetDebugFile(const std::string& path);

}  // namespace sd_lorvane

// The log file: a new one for every load, in a folder that only the user can
// read, since the log holds what the host had spoken (passwords that a screen
// reader echoed among it).
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "log/logging_setup.h"
#include "platform/paths.h"

namespace {

constexpr char kLogFolderVariable[] = "LORVANE_LOG_DIR";
constexpr char kApplicationFolder[] = "lorvane";

}  // namespace

std::string LogFolder() {
  const char* chosen = std::getenv(kLogFolderVariable);
  if (chosen != nullptr && chosen[0] != '\0') {
    std::string folder = chosen;
    if (folder.back() != platform::kPathSeparator) folder += platform::kPathSeparator;
    return folder;
  }
  return platform::UserLogDir(kApplicationFolder);
}

platform::PrivateFile CreateLogFile() {
  // The name shows the time in UTC, whole seconds.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::string stem = fmt::format("KSN_Lorvane_{:%FT%H-%M-%S}", fmt::gmtime(now));
  return platform::CreatePrivateFile(LogFolder(), stem, ".log");
}

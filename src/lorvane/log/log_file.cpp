// The log file: a new one in the temporary folder for every load.
#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "log/logging_setup.h"
#include "platform/paths.h"

std::string GetLogFilePath() {
  // The name shows the time in UTC, whole seconds.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::string name = fmt::format("KSN_Lorvane_{:%FT%H-%M-%S}.log", fmt::gmtime(now));
  const std::string path = platform::TempDir() + name;
  // Opening for output creates (or empties) the file, so it exists before the
  // file sink opens it.
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot create log file " + path);
  return path;
}

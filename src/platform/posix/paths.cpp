/*
 * POSIX answers to the path queries: folders come from environment variables with fixed fallbacks
 * and get a trailing '/' when not empty, and the existence and write checks go through stat and
 * access.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

const char kPathSeparator = '/';
const char kLibrarySuffix[] = ".so";

namespace {

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder;
}

}  // namespace

std::string TempDir() {
  std::string folder = FromEnvironment("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return WithTrailingSeparator(folder);
}

std::string DocumentsDir() {
  std::string folder = FromEnvironment("XDG_DOCUMENTS_DIR");
  if (folder.empty()) {
    std::string home = FromEnvironment("HOME");
    if (home.empty()) return {};
    // For example, HOME=/home/u gives /home/u/Documents/; an unset or empty HOME gives an empty
    // result.
    folder = WithTrailingSeparator(home) + "Documents";
  }
  return WithTrailingSeparator(folder);
}

std::string CurrentDirectory() {
  char buffer[4096];
  // getcwd fails on a path longer than the 4096-byte buffer, which gives an empty string.
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool PathIsWritable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace platform

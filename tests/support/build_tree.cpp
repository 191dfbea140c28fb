#include "build_tree.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "test_system.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

fs::path FindBuildFolder() {
  std::error_code error;
  const fs::path executable = ExecutablePath();
  for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (fs::exists(folder / "CMakeCache.txt", error)) return folder;
    if (folder == folder.root_path()) break;
  }
  throw std::runtime_error("no build folder (with CMakeCache.txt) above " + executable.string());
}

// Paths already resolved, by their relative name. A map keeps each string
// where it is while others are added. It is never destroyed, so that a
// pointer kept by a static table stays good while statics are torn down.
struct ResolvedPaths {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> by_relative;
};

ResolvedPaths& Resolved() {
  static ResolvedPaths* const resolved = new ResolvedPaths;
  return *resolved;
}

}  // namespace

const fs::path& BuildFolder() {
  static const fs::path folder = FindBuildFolder();
  return folder;
}

const char* BuildTreePath(const char* relative) {
  ResolvedPaths& resolved = Resolved();
  std::lock_guard lock(resolved.mutex);
  auto found = resolved.by_relative.find(relative);
  if (found == resolved.by_relative.end()) {
    found = resolved.by_relative.emplace(relative, (BuildFolder() / relative).string()).first;
  }
  return found->second.c_str();
}

}  // namespace lorvane::test

// Sets an environment variable for one scope and puts the old value back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "test_system.h"

namespace lorvane::test {

// Sets a variable for the rest of the process, with nothing put back. Only
// for what no scope can hold: the end-to-end suites and the benchmarks load
// the plug-in or the player once per process and keep it until exit, and it
// reads its settings (device, log folder, registry) whenever a request
// starts, so every test must see them and none may restore them.
inline void SetProcessEnv(const char* name, const std::string& value) { SetEnvVar(name, value); }

// The same, except that a value the process was started with wins: a
// benchmark run may be pointed at a device or settings folder of its own.
inline void SetProcessEnvDefault(const char* name, const std::string& value) {
  if (std::getenv(name) == nullptr) SetEnvVar(name, value);
}

// The variables a system reads its temporary folder from: TMPDIR here, TMP
// and TEMP on Windows. Tests set them together.
inline constexpr const char* kTempFolderVariables[] = {"TMPDIR", "TMP", "TEMP"};

inline void SetProcessTempFolder(const std::string& folder) {
  for (const char* name : kTempFolderVariables) SetEnvVar(name, folder);
}

class ScopedEnv {
 public:
  // Remembers the variable's value; Set changes it for the scope.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
  }
  // Remembers the value and sets `value` (null: unset) at once.
  ScopedEnv(const char* name, const char* value) : ScopedEnv(name) {
    Set(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnv() { Set(old_); }

  void Set(const std::optional<std::string>& value) const {
    if (value) {
      SetEnvVar(name_.c_str(), *value);
    } else {
      UnsetEnvVar(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The temporary folder pointed at `folder` for one scope.
class ScopedTempFolderEnv {
 public:
  explicit ScopedTempFolderEnv(const std::string& folder)
      : tmpdir_(kTempFolderVariables[0], folder.c_str()),
        tmp_(kTempFolderVariables[1], folder.c_str()),
        temp_(kTempFolderVariables[2], folder.c_str()) {}

 private:
  ScopedEnv tmpdir_;
  ScopedEnv tmp_;
  ScopedEnv temp_;
};

}  // namespace lorvane::test

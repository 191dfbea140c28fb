// Sets an environment variable for one scope and puts the old value back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lorvane::test {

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
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace lorvane::test

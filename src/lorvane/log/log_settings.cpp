// The log level's home in the per-user settings store.
#include <cstdint>
#include <exception>
#include <memory>

#include "log/log.h"
#include "log/logging_setup.h"
#include "platform/settings_store.h"

namespace {

using platform::Hive;
using platform::SettingsKey;
using platform::SettingsStore;

// ReadLogLevel rejects any stored value above this.
constexpr int kHighestLogLevel = 6;  // off

// Creates "LogLevel" with the default when it is missing; false on any error.
bool EnsureLogLevelValue(SettingsKey& key) {
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  // Type is passed as nullptr, so an existing value of any type counts as present and is left as
  // it is.
  const platform::ErrorCode queried = key.QueryValue(kLogLevelValue, nullptr, &value, &size);
  // Only a missing value gets the default written; any other query error returns false without
  // writing.
  if (queried == platform::kErrorFileNotFound) {
    const platform::ErrorCode written = key.SetDword(kLogLevelValue, kDefaultLogLevel);
    if (written != platform::kErrorSuccess) {
      LV_ERROR("Failed to set LogLevel registry value: {}", written);
      return false;
    }
    LV_INFO("Created LogLevel registry entry with default value: {}", kDefaultLogLevel);
    return true;
  }
  if (queried != platform::kErrorSuccess) {
    LV_ERROR("Failed to query LogLevel registry value: {}", queried);
    return false;
  }
  LV_INFO("LogLevel registry entry already exists with value: {}", value);
  return true;
}

int ReadLogLevel() {
  std::unique_ptr<SettingsKey> key;
  // Opens without creating, so a missing key yields the default and nothing is written.
  const platform::ErrorCode opened = SettingsStore::OpenKey(Hive::kCurrentUser, kLogSettingsKey, &key);
  if (opened != platform::kErrorSuccess) {
    LV_WARN("Failed to open registry key: {}", opened);
    return kDefaultLogLevel;
  }
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  const platform::ErrorCode read = key->QueryValue(kLogLevelValue, &type, &value, &size);
  // The key is closed once the value is read; every later check uses the local copies.
  key.reset();
  if (read != platform::kErrorSuccess) {
    LV_WARN("Failed to read LogLevel registry value: {}", read);
    return kDefaultLogLevel;
  }
  // The type is checked first, so a value of another type is never used, whatever its size.
  if (type != platform::kRegDword) {
    LV_WARN("LogLevel registry value has incorrect type: {}", type);
    return kDefaultLogLevel;
  }
  // A level the logger does not know would index past its level names.
  if (value > kHighestLogLevel) {
    LV_WARN("LogLevel registry value out of range: {}", value);
    return kDefaultLogLevel;
  }
  LV_DEBUG("Retrieved LogLevel from registry: {}", value);
  // The value is unsigned, so no lower bound is needed: 0 through 6 pass unchanged, and 7 has
  // already fallen back above.
  return static_cast<int>(value);
}

}  // namespace

bool IsRunningOnSecureDesktop() { return false; }

bool AddRegistryEntries() {
  // IsRunningOnSecureDesktop returns false as defined above, so the store is always opened.
  if (IsRunningOnSecureDesktop()) return false;
  try {
    std::unique_ptr<SettingsKey> key;
    const platform::ErrorCode created = SettingsStore::CreateKey(Hive::kCurrentUser, kLogSettingsKey, &key);
    if (created != platform::kErrorSuccess) {
      LV_ERROR("Failed to create/open registry key: {}", created);
      return false;
    }
    return EnsureLogLevelValue(*key);
  } catch (const std::exception&) {
    return false;
  }
}

int GetLogLevelFromRegistry() {
  if (IsRunningOnSecureDesktop()) return kDefaultLogLevel;
  try {
    return ReadLogLevel();
  } catch (const std::exception&) {
    return kDefaultLogLevel;
  }
}

// The settings store: a registry of keys and typed values.
//
// Two hives, each a tree of keys named by backslash-separated paths. Key
// names match without regard to case but keep the case they were created
// with. Results are the error numbers of error_codes.h: 0 success, 2 not
// found, 5 access denied, 234 buffer too small, 259 no more items,
// 1009 the key's values file is malformed.
//
// On Windows the store is the system registry (HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE), with the same results and the same path rules. On
// POSIX systems, on disk every key is a folder, and its values live in one
// text file in that folder, replaced atomically on every change. With LORVANE_REGISTRY_DIR
// set, both hives are folders below it; otherwise the user hive is
// $XDG_CONFIG_HOME/lorvane/registry (else ~/.config/lorvane/registry) and the
// machine hive /etc/lorvane/registry. The variable is read at every open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error_codes.h"

namespace platform {

enum class Hive { kCurrentUser, kLocalMachine };

// Value types keep their registry numbers; other numbers are kept as bytes.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

class SettingsKey {
 public:
  ~SettingsKey();
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  // Reads value `name` ("" is the key's default value). `type` and `data`
  // may be null. On entry *size is the room in `data`; on return it is the
  // value's size (REG_SZ counts its terminating zero). With data null only
  // the size is reported; with too little room the result is 234 and
  // nothing is copied.
  ErrorCode QueryValue(const std::string& name, std::uint32_t* type, void* data,
                       std::uint32_t* size) const;

  // Writes value `name`; REG_SZ data should include its terminating zero.
  ErrorCode SetValue(const std::string& name, std::uint32_t type, const void* data,
                     std::uint32_t size);
  ErrorCode SetString(const std::string& name, const std::string& value);
  ErrorCode SetDword(const std::string& name, std::uint32_t value);

  ErrorCode DeleteValue(const std::string& name);

  // Name of the index-th subkey in name order; 259 past the last one.
  ErrorCode EnumSubkey(std::uint32_t index, std::string* name) const;

  const std::string& Path() const;

  struct Impl;

 private:
  friend class SettingsStore;
  explicit SettingsKey(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class SettingsStore {
 public:
  // Opens an existing key; 2 when it (or the hive) does not exist.
  static ErrorCode OpenKey(Hive hive, const std::string& path, std::unique_ptr<SettingsKey>* out);

  // Opens a key, creating it and any missing parents.
  static ErrorCode CreateKey(Hive hive, const std::string& path,
                             std::unique_ptr<SettingsKey>* out);
};

}  // namespace platform

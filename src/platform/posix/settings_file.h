// The values file of one settings key: its text format and its atomic
// replacement.
//
// Format: UTF-8 text, one value a line, every line ending in '\n' (a last
// line without one is a truncated file). Lines starting with ';' are
// comments, empty lines are skipped; no other whitespace is allowed.
//
//   "LogLevel"=dword:00000001        REG_DWORD, 8 hex digits
//   "Path"="c:\\voices"              REG_SZ, without its terminating zero
//   @="text"                         the default (empty-named) value
//   "Blob"=hex(3):01,02,ff           any other type: its number in hex, bytes
//
// Names and strings are quoted; inside quotes \\ \" \n \r \t and \xHH are
// the escapes, and raw control characters are not allowed. REG_SZ and
// REG_DWORD only ever use their own forms, so hex(1) and hex(4) are
// malformed. Two values whose names differ only in ASCII case are malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

// Name of the values file inside a key's folder. Key names equal to it are
// refused, so it can never clash with a subkey's folder.
inline constexpr char kValuesFileName[] = "values.reg";

struct SettingsValue {
  std::string name;  // "" is the key's default value
  std::uint32_t type = 0;
  // REG_SZ: the text without a terminating zero; REG_DWORD: 4 bytes in host
  // order; any other type: the bytes as given.
  std::vector<std::uint8_t> data;
};

using SettingsValues = std::vector<SettingsValue>;

// ASCII case-insensitive equality, the rule for key and value names.
bool NamesEqual(std::string_view a, std::string_view b);

// The value named `name` (any case), or null.
const SettingsValue* FindValue(const SettingsValues& values, std::string_view name);
SettingsValue* FindValue(SettingsValues& values, std::string_view name);

// Parses a whole values file; false when any part of it is malformed, in
// which case `values` is left unchanged.
bool ParseSettingsText(std::string_view text, SettingsValues* values);

// The file text for `values`, starting with a comment header.
std::string FormatSettingsText(const SettingsValues& values);

// Reads the values file of the key folder `folder`. A missing file is a key
// without values. 1009 when the file is malformed, 5 when it may not be read.
ErrorCode ReadSettingsFile(const std::string& folder, SettingsValues* values);

// Replaces the values file of `folder` by one holding `values`: writes a
// temporary file beside it, syncs it and renames it over the old one. On
// failure the old file is untouched and the temporary file removed.
ErrorCode WriteSettingsFile(const std::string& folder, const SettingsValues& values);

// The error number for a failed system call's errno: 5 for EACCES, EPERM
// and EROFS, 2 for ENOENT and ENOTDIR, 8 for ENOMEM, 31 for anything else
// (a full disk included).
ErrorCode ErrorFromErrno(int error);

}  // namespace platform

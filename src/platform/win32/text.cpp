/*
 * Converts between UTF-8 and UTF-16 in two system calls: the first asks for the length needed, the
 * second converts into a string of exactly that size.
 */
#include "platform/win32/text.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace platform::win32 {

std::wstring Widen(std::string_view utf8) {
  // The system calls count in int, so empty input or input longer than that returns an empty
  // string without calling them.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  const int length = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  // A failed length query returns 0, which gives an empty string and skips the second call.
  std::wstring wide(static_cast<std::size_t>(std::max(needed, 0)), L'\0');
  if (needed > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  const int length = static_cast<int>(utf16.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(needed, 0)), '\0');
  if (needed > 0) ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

std::wstring WidePath(std::string_view utf8_path) {
  std::wstring path = Widen(utf8_path);
  // The wide file calls expect backslashes, so "a/b" becomes "a\b".
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace platform::win32

// UTF-8, the system's text everywhere above this layer, to and from the
// UTF-16 of the wide Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// Invalid UTF-8 becomes U+FFFD rather than failing the call it feeds.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path for the wide file calls: UTF-16 with '/' turned into '\', which the
// loader's altered search path needs.
std::wstring WidePath(std::string_view utf8_path);

}  // namespace platform::win32

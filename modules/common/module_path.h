// Path separators as the modules split the paths the SDK hands them: '/' on
// every system, and '\' as well on Windows, whose paths use either.
#pragma once

inline bool module_is_path_separator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Bounded copies into the SDK's fixed-size text fields. Each returns false,
// leaving a terminated (possibly shortened) text, when `text` did not fit;
// callers that must not store a cut text check the result first.
#pragma once

#include <cstddef>
#include <cstring>

inline bool nx_copy_text(char* field, std::size_t field_size, const char* text) {
  if (field_size == 0) return false;
  const char* source = text != nullptr ? text : "";
  const std::size_t length = std::strlen(source);
  const std::size_t copied = length < field_size ? length : field_size - 1;
  std::memcpy(field, source, copied);
  field[copied] = '\0';
  return copied == length;
}

inline bool nx_append_text(char* field, std::size_t field_size, const char* text) {
  const std::size_t used = strnlen(field, field_size);
  if (used >= field_size) return false;
  return nx_copy_text(field + used, field_size - used, text);
}

template <std::size_t N>
bool nx_copy_text(char (&field)[N], const char* text) {
  return nx_copy_text(field, N, text);
}

template <std::size_t N>
bool nx_append_text(char (&field)[N], const char* text) {
  return nx_append_text(field, N, text);
}

inline bool nx_fits(std::size_t field_size, const char* text) {
  return text == nullptr || std::strlen(text) < field_size;
}

inline bool nx_ends_with_separator(const char* path) {
  const std::size_t length = std::strlen(path);
  return length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
}

// ASCII case folding, the only folding the SDK's names need.
inline char nx_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char nx_ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline void nx_lower_in_place(char* text) {
  for (; text != nullptr && *text != '\0'; ++text) *text = nx_ascii_lower(*text);
}

inline void nx_upper_in_place(char* text) {
  for (; text != nullptr && *text != '\0'; ++text) *text = nx_ascii_upper(*text);
}

inline bool nx_equal_ignore_case(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (nx_ascii_lower(*a) != nx_ascii_lower(*b)) return false;
  }
  return *a == *b;
}

// True when the `length` bytes at `text` are well-formed UTF-8 (lead and
// continuation bytes in place) with no NUL among them.
inline bool nx_is_utf8(const char* text, long length) {
  long index = 0;
  while (index < length) {
    const auto lead = static_cast<unsigned char>(text[index]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (lead == 0 || extra < 0 || index + extra >= length) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((static_cast<unsigned char>(text[index + i]) & 0xC0) != 0x80) return false;
    }
    index += extra + 1;
  }
  return true;
}

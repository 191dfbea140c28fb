// ISO-8859-14 (Latin-8, code page 28604) as a table of our own, for systems
// whose converter lacks the page. It is Latin-1 but for 31 letters of the
// upper half (the dotted and Welsh letters); every byte is a character.
#pragma once

#include <cstdint>

namespace nxconv_iso8859_14_detail {

struct Difference {
  unsigned char byte;
  uint16_t code;
};

inline constexpr Difference kDifferences[] = {
    {0xA1, 0x1E02}, {0xA2, 0x1E03}, {0xA4, 0x010A}, {0xA5, 0x010B}, {0xA6, 0x1E0A}, {0xA8, 0x1E80}, {0xAA, 0x1E82},
    {0xAB, 0x1E0B}, {0xAC, 0x1EF2}, {0xAF, 0x0178}, {0xB0, 0x1E1E}, {0xB1, 0x1E1F}, {0xB2, 0x0120}, {0xB3, 0x0121},
    {0xB4, 0x1E40}, {0xB5, 0x1E41}, {0xB7, 0x1E56}, {0xB8, 0x1E81}, {0xB9, 0x1E57}, {0xBA, 0x1E83}, {0xBB, 0x1E60},
    {0xBC, 0x1EF3}, {0xBD, 0x1E84}, {0xBE, 0x1E85}, {0xBF, 0x1E61}, {0xD0, 0x0174}, {0xD7, 0x1E6A}, {0xDE, 0x0176},
    {0xF0, 0x0175}, {0xF7, 0x1E6B}, {0xFE, 0x0177},
};

}  // namespace nxconv_iso8859_14_detail

// The code point of a byte.
inline uint32_t nxconv_iso8859_14_decode(unsigned char byte) {
  for (const auto& difference : nxconv_iso8859_14_detail::kDifferences) {
    if (difference.byte == byte) return difference.code;
  }
  return byte;
}

// The byte of a code point, or -1 when the page lacks it.
inline int nxconv_iso8859_14_encode(uint32_t code) {
  for (const auto& difference : nxconv_iso8859_14_detail::kDifferences) {
    if (difference.code == code) return difference.byte;
    // The byte of a Latin-1 letter this page replaced names another letter.
    if (difference.byte == code) return -1;
  }
  return code <= 0xFF ? static_cast<int>(code) : -1;
}

// Code points to ISCII bytes: the page's reverse table and the combination
// table that turns two consecutive characters into one transliteration.
#pragma once

#include <cstdint>

namespace charset {

// A reverse entry holds up to four output bytes, most significant first,
// leading zero bytes omitted. 0 writes nothing; kSpaceEntry writes a space.
constexpr uint32_t kSpaceEntry = 0xFFFE;
constexpr unsigned char kSpaceByte = 0x20;

// Pages of 256 entries, one per high byte of a 16-bit code point; only the
// pages with entries are stored.
constexpr int kMaxReversePages = 24;

struct ReverseTable {
  unsigned char slot[256];  // 0: the page is absent, else its index + 1 in `pages`
  uint32_t pages[kMaxReversePages][256];
};

extern const ReverseTable kReverse;

// The entry of a code point; code points above U+FFFF by their low 16 bits.
inline uint32_t ReverseEntry(char32_t code) {
  const unsigned slot = kReverse.slot[(code >> 8) & 0xFF];
  return slot == 0 ? 0 : kReverse.pages[slot - 1][code & 0xFF];
}

// Characters that are never converted: they write nothing and leave a
// pending combination alone.
constexpr bool IsSkipped(char32_t code) { return code == 0xFEFF || code == 0x200C || code == 0x200D || code == 0x0301; }

constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;

constexpr bool IsHangulSyllable(char32_t code) { return code >= kHangulFirst && code <= kHangulLast; }

// A syllable's leading consonant, vowel and trailing consonant jamo; the
// trailing one is 0 when the syllable has none.
struct HangulParts {
  char32_t lead;
  char32_t vowel;
  char32_t trail;
};

constexpr HangulParts SplitHangul(char32_t syllable) {
  const char32_t s = syllable - kHangulFirst;
  const char32_t trailIndex = s % 28;
  return HangulParts{0x1100 + s / 588, 0x1161 + (s / 28) % 21, trailIndex == 0 ? 0 : 0x11A7 + trailIndex};
}

struct Combined {
  char bytes[4];
  int length;  // 0: the two characters do not combine
};

// Whether a character may combine with the one after it.
bool StartsCombination(char32_t code);

// The output that replaces `first`'s when `second` follows it.
Combined Combine(char32_t first, char32_t second);

}  // namespace charset

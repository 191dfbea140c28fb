// Reading UTF-8 that may be malformed, one character at a time, never past
// the given length. Only well-formed sequences are characters: overlong
// forms, encoded surrogates and values past U+10FFFF are malformed.
#pragma once

namespace charset {

enum class Utf8Step {
  kCharacter,  // a character of `length` bytes
  kMalformed,  // a byte that starts no character: skip it
  kCutShort,   // a well-formed start that the end of the input cuts off
};

struct Utf8Read {
  Utf8Step step;
  char32_t code;
  int length;
};

// The character at text[at], at < length.
inline Utf8Read ReadUtf8(const unsigned char* text, int length, int at) {
  const unsigned char lead = text[at];
  if (lead < 0x80) return {Utf8Step::kCharacter, lead, 1};
  // Per lead byte: the sequence length, the payload bits of the lead, and
  // the range of the second byte, which rules out overlong forms,
  // surrogates and values past U+10FFFF.
  int size = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Step::kMalformed, 0, 1};
  }
  for (int index = 1; index < size; ++index) {
    if (at + index >= length) return {Utf8Step::kCutShort, 0, length - at};
    const unsigned char next = text[at + index];
    if (next < low || next > high) return {Utf8Step::kMalformed, 0, 1};
    code = (code << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Step::kCharacter, code, size};
}

}  // namespace charset

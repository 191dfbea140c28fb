// ISCII bytes to code points: the page's forward table, and the Bengali
// rule that reads a letter followed by the nukta byte as one letter.
#pragma once

#include "charset_forward_table.h"
#include "charset_page.h"

namespace charset {

constexpr unsigned char kNuktaByte = 0xE9;

// The letter a byte followed by the nukta byte stands for, or 0. Only the
// Bengali page reads such pairs; elsewhere the two bytes map one by one.
constexpr char16_t NuktaLetter(unsigned char byte) {
  if (kCodePage != 57003) return 0;
  switch (byte) {
    case 0xA6:
      return 0x098C;
    case 0xEA:
      return 0x09BD;
    case 0xDF:
      return 0x09C4;
    case 0xBF:
      return 0x09DC;
    case 0xC0:
      return 0x09DD;
    case 0xCD:
      return 0x09DF;
    case 0xAA:
      return 0x09E0;
    case 0xA7:
      return 0x09E1;
    case 0xDB:
      return 0x09E2;
    case 0xDC:
      return 0x09E3;
    default:
      return 0;
  }
}

// Reads the character at text[at] (at < length): its code point, possibly
// kNoCharacter, and the number of bytes it takes (1, or 2 for a nukta pair).
inline int ReadIscii(const unsigned char* text, int length, int at, char16_t* code) {
  if (at + 1 < length && text[at + 1] == kNuktaByte) {
    const char16_t letter = NuktaLetter(text[at]);
    if (letter != 0) {
      *code = letter;
      return 2;
    }
  }
  *code = kForward.code[text[at]];
  return 1;
}

}  // namespace charset

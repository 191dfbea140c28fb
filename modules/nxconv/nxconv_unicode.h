// Strict UTF-8 and UTF-16 coding of single characters. Overlong forms,
// surrogate code points in UTF-8, lone surrogates in UTF-16 and values past
// U+10FFFF are invalid: the converter never passes them on.
#pragma once

#include <cstdint>

bool nxconv_code_is_valid(uint32_t code);

// The character at text[0..available): its length in bytes (1-4) with the
// code point in *code, or NXCONV_ERR_INVALID_INPUT.
int nxconv_utf8_decode(const unsigned char* text, int available, uint32_t* code);

// The UTF-8 length of a valid code point (1-4), or NXCONV_ERR_INVALID_INPUT.
int nxconv_utf8_length(uint32_t code);

// Writes the UTF-8 form of a valid code point (nxconv_utf8_length bytes).
void nxconv_utf8_encode(uint32_t code, unsigned char* out);

// The character at units[0..available): its length in units (1 or 2) with
// the code point in *code, or NXCONV_ERR_INVALID_INPUT.
int nxconv_utf16_decode(const uint16_t* units, int available, uint32_t* code);

// The UTF-16 length of a valid code point (1 or 2 units).
inline int nxconv_utf16_length(uint32_t code) { return code >= 0x10000 ? 2 : 1; }

// Writes the UTF-16 form of a valid code point (nxconv_utf16_length units).
void nxconv_utf16_encode(uint32_t code, uint16_t* out);

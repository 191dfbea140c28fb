// The conversions behind the exports. Each takes a non-null input of
// 0 < length <= the limit of its room macro; a null output only counts.
// Results: bytes (or units) written, or with a null output the room the
// call needs, terminator included.
#pragma once

#include <cstdint>

namespace charset {

int Utf8ToIscii(const unsigned char* utf8, int length, unsigned char* out, int* offsets);
int UcsToIscii(const uint16_t* ucs, int length, unsigned char* out, int* offsets);
int IsciiToIscii(const unsigned char* mcs, int length, unsigned char* out, int* offsets);
int IsciiToUtf8(const unsigned char* mcs, int length, unsigned char* out, int* offsets);
int IsciiToUcs(const unsigned char* mcs, int length, uint16_t* out);

}  // namespace charset

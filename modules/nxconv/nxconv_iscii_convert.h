// Conversions in and out of the ISCII pages through their charset
// libraries, with the converter's own contract (nxconv_convert.h): the text
// ends at its count or its first NUL; a byte output receives at most
// 4 x count bytes and a UTF-16 output at most count units, then a
// terminator; the map holds, per output byte, the offset of the source
// character it came from (2 x unit index for UTF-16 sources). Results are
// the output length or a negative NXCONV_ERR_ code; a failure leaves an
// empty, terminated output.
#pragma once

#include <cstdint>

int nxconv_iscii_from_utf8(const char* entryName, int codePage, const char* utf8, int bytes, char* out, int* map,
                           bool mapRequired);
int nxconv_iscii_from_ucs(const char* entryName, int codePage, const uint16_t* ucs, int units, char* out, int* map,
                          bool mapRequired);
int nxconv_iscii_to_ucs(const char* entryName, int codePage, const char* text, int bytes, uint16_t* out);
int nxconv_iscii_to_utf8(const char* entryName, int codePage, const char* text, int bytes, char* out, int* map,
                         bool mapRequired);
// A text already in the page: copied byte for byte, each byte mapped to
// itself. Re-encoding could change it: two bytes of one page may read as
// one letter, which goes back as one of them.
int nxconv_iscii_copy(const char* entryName, int codePage, const char* text, int bytes, char* out, int* map,
                      bool mapRequired);

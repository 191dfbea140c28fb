// Walks a source text character by character: UTF-16 units, UTF-8 bytes
// (code page 65001) or the bytes of a served code page. The text ends at its
// count or at its first NUL, whichever comes first: callers hand over
// zero-padded buffers whose count is an upper bound.
#pragma once

#include <cstdint>

#include "nxconv_page.h"

struct NxconvChar {
  uint32_t codes[kNxconvMaxCharCodes];
  int codeCount;
  int offset;  // byte offset of the character in the source (2 x unit index for UTF-16)
  int length;  // its length in source bytes
};

struct NxconvReader {
  const unsigned char* bytes;  // byte sources
  const uint16_t* units;       // UTF-16 sources
  int end;                     // elements before the count or the first NUL
  int position;                // next element to read
  int codePage;                // byte sources: 65001 or a page the system converts
  NxconvPageCodec decoder;     // open for the system's pages only
};

// 0, or NXCONV_ERR_CODEPAGE for a page that is not served.
int nxconv_reader_open_bytes(NxconvReader* reader, int codePage, const char* text, int count);
void nxconv_reader_open_units(NxconvReader* reader, const uint16_t* units, int count);
void nxconv_reader_close(NxconvReader* reader);

// 1 with the next character in *character, 0 at the end of the text, or
// NXCONV_ERR_INVALID_INPUT (character->offset then names the bad position).
int nxconv_reader_next(NxconvReader* reader, NxconvChar* character);

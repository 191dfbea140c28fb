// Single characters in and out of a served code page, through the system's
// own converter: glibc iconv (posix/nxconv_page.cpp) or the Windows code
// page functions (win32/nxconv_page.cpp), one chosen by the build.
//
// An open direction may carry conversion state that is not safe to share
// between threads, so each conversion call opens its own and closes it when
// done. Working one character at a time is what keeps position maps exact.
#pragma once

#include <cstdint>

// The most code points one code-page character decodes to, and the most
// bytes one code point encodes to in any served page.
constexpr int kNxconvMaxCharCodes = 4;
constexpr int kNxconvMaxCharBytes = 8;

// One open direction of a served page. Zero-initialized, it is closed.
struct NxconvPageCodec {
  int codePage;
  void* state;  // the system converter's own (an iconv descriptor), or null
  bool open;
};

// Opens the code page -> Unicode direction; NXCONV_ERR_CODEPAGE when the
// page is not served (or the system cannot convert it).
int nxconv_page_open_decoder(int codePage, NxconvPageCodec* decoder);

// Opens the Unicode -> code page direction, with the same result.
int nxconv_page_open_encoder(int codePage, NxconvPageCodec* encoder);

// Closes a direction from either open call; a closed one is skipped.
void nxconv_page_close(NxconvPageCodec* codec);

// The character at text[0..available): its length in bytes, with its code
// points in codes[0..*codeCount); NXCONV_ERR_INVALID_INPUT when the bytes
// are not a character of the page (including one cut off at the end).
int nxconv_page_decode(NxconvPageCodec* decoder, const unsigned char* text, int available,
                       uint32_t (&codes)[kNxconvMaxCharCodes], int* codeCount);

// The bytes of one valid code point in the page, written to out; their
// count, or NXCONV_ERR_UNREPRESENTABLE when the page has no such character.
int nxconv_page_encode(NxconvPageCodec* encoder, uint32_t code, unsigned char (&out)[kNxconvMaxCharBytes]);

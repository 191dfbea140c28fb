// nxconv_page.h on the Windows code page functions (MultiByteToWideChar,
// WideCharToMultiByte), giving the results the glibc converter gives:
//
// - A character is decoded from exactly its bytes: one, or two when the
//   first is a lead byte of a double-byte page; a lead byte cut off by the
//   end of the text is invalid.
// - Nothing is substituted: bytes the page does not define, and code points
//   it lacks, fail instead of becoming a default or a "best fit" character.
//   Windows' tables also give the bytes that the pages leave undefined a C1
//   control (0x81 of 1252 is U+0081) or a private-use character (the
//   user-defined rows of 936, 949 and 950); those are refused as well, but
//   for what glibc's tables define too: 950's 0x80 and rows 0xC6 to 0xC8
//   (U+F6B1 to U+F848), and the user-defined rows of 932 (U+E000 to
//   U+E757).
// - A precomposed letter the page lacks is written as a letter it has and
//   combining marks (Vietnamese in 1258: U+1EA0 is "A" and U+0323), as
//   glibc's decomposing converters do, composing the base with a mark where
//   the page has that letter (U+1EAC is "Â" and U+0323). A letter is never
//   replaced by another without a mark.
// - ISO-8859-14 (28604) is converted from a table of ours: Windows' tables
//   are optional there (Wine has none), and the page is small.
//
// No state is kept between characters, so one direction may be used by one
// conversion at a time like the glibc one, and closing it frees nothing.
#include "nxconv_page.h"

#include <windows.h>

#include "nxconv_codepages.h"
#include "nxconv_errors.h"
#include "nxconv_iso8859_14.h"
#include "nxconv_unicode.h"

namespace {

constexpr int kOwnTablePage = 28604;
constexpr int kMostUnits = 2 * kNxconvMaxCharCodes;
// Canonical decompositions of the letters the pages hold stay short.
constexpr int kMostDecomposedUnits = 8;

bool IsC1Control(uint32_t code) { return code >= 0x80 && code <= 0x9F; }
bool IsPrivateUse(uint32_t code) { return code >= 0xE000 && code <= 0xF8FF; }

// The controls and private-use characters that glibc's tables define too.
bool DefinedByBothTables(int codePage, uint32_t code) {
  if (codePage == 950) return code == 0x80 || (code >= 0xF6B1 && code <= 0xF848);
  if (codePage == 932) return code >= 0xE000 && code <= 0xE757;
  return false;
}

bool RefusedCode(int codePage, uint32_t code) {
  return (IsC1Control(code) || IsPrivateUse(code)) && !DefinedByBothTables(codePage, code);
}

int OpenDirection(int codePage, NxconvPageCodec* codec) {
  *codec = NxconvPageCodec{};
  if (nxconv_codepage_name(codePage) == nullptr || nxconv_codepage_is_utf8(codePage)) return NXCONV_ERR_CODEPAGE;
  if (codePage != kOwnTablePage && !IsValidCodePage(static_cast<UINT>(codePage))) return NXCONV_ERR_CODEPAGE;
  *codec = NxconvPageCodec{codePage, nullptr, true};
  return 0;
}

// UTF-16 units into code points; false for a lone surrogate.
bool UnitsToCodes(const wchar_t* units, int count, uint32_t (&codes)[kNxconvMaxCharCodes], int* codeCount) {
  int produced = 0;
  for (int at = 0; at < count;) {
    uint32_t code = 0;
    const int used = nxconv_utf16_decode(reinterpret_cast<const uint16_t*>(units + at), count - at, &code);
    if (used < 0 || produced == kNxconvMaxCharCodes) return false;
    codes[produced++] = code;
    at += used;
  }
  *codeCount = produced;
  return produced > 0;
}

// The bytes of UTF-16 `units` in the page, with no character substituted;
// their count, or NXCONV_ERR_UNREPRESENTABLE.
int EncodeUnits(int codePage, const wchar_t* units, int count, unsigned char* out, int room) {
  BOOL substituted = FALSE;
  const int written = WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, units, count,
                                          reinterpret_cast<char*>(out), room, nullptr, &substituted);
  if (written <= 0 || substituted) return NXCONV_ERR_UNREPRESENTABLE;
  return written;
}

// The letter of the page that a base letter and one mark compose to, or the
// base alone for `composedMark` 0; false when that is no single character.
bool FirstOfSpelling(const wchar_t* decomposed, int composedMark, wchar_t* first) {
  if (composedMark == 0) {
    *first = decomposed[0];
    return true;
  }
  const wchar_t pair[2] = {decomposed[0], decomposed[composedMark]};
  wchar_t composed[kMostDecomposedUnits];
  if (NormalizeString(NormalizationC, pair, 2, composed, kMostDecomposedUnits) != 1) return false;
  *first = composed[0];
  return true;
}

// A letter as a letter of the page and at least one combining mark: the
// base of its canonical decomposition composed with one of its marks where
// the page has that letter, else the base alone, then the other marks.
int EncodeDecomposed(int codePage, const wchar_t* units, int count, unsigned char* out, int room) {
  wchar_t decomposed[kMostDecomposedUnits];
  const int length = NormalizeString(NormalizationD, units, count, decomposed, kMostDecomposedUnits);
  if (length < 2) return NXCONV_ERR_UNREPRESENTABLE;
  // The spellings in glibc's order: the base composed with one of the marks,
  // then the base alone (0). With a single mark, composing it would leave
  // one letter and no mark, a substitute: only the base is tried then.
  int order[kMostDecomposedUnits];
  int spellings = 0;
  if (length > 2) {
    for (int mark = 1; mark < length; ++mark) order[spellings++] = mark;
  }
  order[spellings++] = 0;
  for (int spelling = 0; spelling < spellings; ++spelling) {
    const int composedMark = order[spelling];
    wchar_t first = 0;
    if (!FirstOfSpelling(decomposed, composedMark, &first)) continue;
    int written = EncodeUnits(codePage, &first, 1, out, room);
    for (int mark = 1; mark < length && written > 0; ++mark) {
      if (mark == composedMark) continue;
      const int more = EncodeUnits(codePage, decomposed + mark, 1, out + written, room - written);
      written = more > 0 ? written + more : more;
    }
    if (written > 0) return written;
  }
  return NXCONV_ERR_UNREPRESENTABLE;
}

int DecodeOwnTable(const unsigned char* text, int available, uint32_t (&codes)[kNxconvMaxCharCodes], int* codeCount) {
  if (available < 1) return NXCONV_ERR_INVALID_INPUT;
  codes[0] = nxconv_iso8859_14_decode(text[0]);
  *codeCount = 1;
  return 1;
}

int EncodeOwnTable(uint32_t code, unsigned char (&out)[kNxconvMaxCharBytes]) {
  const int byte = nxconv_iso8859_14_encode(code);
  if (byte < 0) return NXCONV_ERR_UNREPRESENTABLE;
  out[0] = static_cast<unsigned char>(byte);
  return 1;
}

}  // namespace

int nxconv_page_open_decoder(int codePage, NxconvPageCodec* decoder) { return OpenDirection(codePage, decoder); }

int nxconv_page_open_encoder(int codePage, NxconvPageCodec* encoder) { return OpenDirection(codePage, encoder); }

void nxconv_page_close(NxconvPageCodec* codec) { *codec = NxconvPageCodec{}; }

int nxconv_page_decode(NxconvPageCodec* decoder, const unsigned char* text, int available,
                       uint32_t (&codes)[kNxconvMaxCharCodes], int* codeCount) {
  const int codePage = decoder->codePage;
  if (codePage == kOwnTablePage) return DecodeOwnTable(text, available, codes, codeCount);
  if (available < 1) return NXCONV_ERR_INVALID_INPUT;
  const int length = IsDBCSLeadByteEx(static_cast<UINT>(codePage), text[0]) ? 2 : 1;
  if (length > available) return NXCONV_ERR_INVALID_INPUT;
  wchar_t units[kMostUnits];
  const int count = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(text), length, units, kMostUnits);
  if (count <= 0 || !UnitsToCodes(units, count, codes, codeCount)) return NXCONV_ERR_INVALID_INPUT;
  for (int index = 0; index < *codeCount; ++index) {
    if (RefusedCode(codePage, codes[index])) return NXCONV_ERR_INVALID_INPUT;
  }
  return length;
}

int nxconv_page_encode(NxconvPageCodec* encoder, uint32_t code, unsigned char (&out)[kNxconvMaxCharBytes]) {
  const int codePage = encoder->codePage;
  if (codePage == kOwnTablePage) return EncodeOwnTable(code, out);
  if (!nxconv_code_is_valid(code) || RefusedCode(codePage, code)) return NXCONV_ERR_UNREPRESENTABLE;
  wchar_t units[2];
  const int count = nxconv_utf16_length(code);
  nxconv_utf16_encode(code, reinterpret_cast<uint16_t*>(units));
  const int written = EncodeUnits(codePage, units, count, out, kNxconvMaxCharBytes);
  if (written > 0) return written;
  return EncodeDecomposed(codePage, units, count, out, kNxconvMaxCharBytes);
}

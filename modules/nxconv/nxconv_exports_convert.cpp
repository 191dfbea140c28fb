// The conversion entry points. Results: output length in bytes (in UTF-16
// units for the ucs outputs), 0 for an empty text, negative NXCONV_ERR_
// codes for failures. Position maps hold, per output byte, the byte offset
// of its source character (2 x unit index for UTF-16 sources).
#include "nxconv_codepages.h"
#include "nxconv_convert.h"
#include "nxconv_errors.h"
#include "nxconv_exports.h"
#include "nxconv_iscii.h"
#include "nxconv_iscii_convert.h"
#include "nxconv_log.h"

namespace {

// Meaning "the text is already in the target code page".
constexpr int kSameCodePage = -1;

NxconvSource BytesIn(int codePage, const char* text, int count) { return NxconvSource{codePage, text, nullptr, count}; }

NxconvSource UnitsIn(const uint16_t* units, int count) { return NxconvSource{0, nullptr, units, count}; }

NxconvTarget BytesOut(int codePage, char* out, int* map = nullptr, bool mapRequired = false) {
  return NxconvTarget{codePage, out, nullptr, map, mapRequired};
}

NxconvTarget UnitsOut(uint16_t* out) { return NxconvTarget{0, nullptr, out, nullptr, false}; }

int Convert(const char* entryName, NxconvSource source, NxconvTarget target, NxconvMode mode = NXCONV_MODE_ENCODE) {
  return nxconv_convert(entryName, &source, &target, mode);
}

// Byte texts to byte texts where one side is an ISCII page: the other side
// is the same page or UTF-8; no other pair is served.
int IsciiMbcsToMbcs(const char* entryName, int from, int to, const char* text, int bytes, char* out, int* map,
                    bool mapRequired) {
  if (from == to) return nxconv_iscii_copy(entryName, to, text, bytes, out, map, mapRequired);
  if (nxconv_codepage_is_utf8(from)) return nxconv_iscii_from_utf8(entryName, to, text, bytes, out, map, mapRequired);
  if (nxconv_codepage_is_utf8(to)) return nxconv_iscii_to_utf8(entryName, from, text, bytes, out, map, mapRequired);
  NXCONV_LOG_E("%s : code page %d -> %d is not served", entryName, from, to);
  if (out != nullptr) out[0] = '\0';
  return NXCONV_ERR_CODEPAGE;
}

}  // namespace

int nxconv_utf8toucs(const char* utf8, int bytes, uint16_t* out) {
  return Convert("nxconv_utf8toucs", BytesIn(kNxconvUtf8CodePage, utf8, bytes), UnitsOut(out));
}

// The same conversion under the name the SSML parser is handed.
int nxconv_utf8_convert_to_ucs(const char* utf8, int bytes, uint16_t* out) {
  return Convert("nxconv_utf8_convert_to_ucs", BytesIn(kNxconvUtf8CodePage, utf8, bytes), UnitsOut(out));
}

int nxconv_utf8tomcs(int codePage, const char* utf8, int bytes, char* out) {
  if (nxconv_iscii_is_page(codePage)) {
    return nxconv_iscii_from_utf8("nxconv_utf8tomcs", codePage, utf8, bytes, out, nullptr, false);
  }
  return Convert("nxconv_utf8tomcs", BytesIn(kNxconvUtf8CodePage, utf8, bytes), BytesOut(codePage, out));
}

int nxconv_utf8tomcs4sync(int codePage, const char* utf8, int bytes, char* out, int* posMap) {
  if (nxconv_iscii_is_page(codePage)) {
    return nxconv_iscii_from_utf8("nxconv_utf8tomcs4sync", codePage, utf8, bytes, out, posMap, true);
  }
  return Convert("nxconv_utf8tomcs4sync", BytesIn(kNxconvUtf8CodePage, utf8, bytes),
                 BytesOut(codePage, out, posMap, true));
}

int nxconv_ucstomcs(int codePage, const uint16_t* ucs, int chars, char* out) {
  if (nxconv_iscii_is_page(codePage)) {
    return nxconv_iscii_from_ucs("nxconv_ucstomcs", codePage, ucs, chars, out, nullptr, false);
  }
  return Convert("nxconv_ucstomcs", UnitsIn(ucs, chars), BytesOut(codePage, out));
}

int nxconv_ucstomcs4sync(int codePage, const uint16_t* ucs, int chars, char* out, int* posMap) {
  if (nxconv_iscii_is_page(codePage)) {
    return nxconv_iscii_from_ucs("nxconv_ucstomcs4sync", codePage, ucs, chars, out, posMap, true);
  }
  return Convert("nxconv_ucstomcs4sync", UnitsIn(ucs, chars), BytesOut(codePage, out, posMap, true));
}

int nxconv_mcstoucs(int codePage, const char* text, int bytes, uint16_t* out) {
  if (nxconv_iscii_is_page(codePage)) return nxconv_iscii_to_ucs("nxconv_mcstoucs", codePage, text, bytes, out);
  return Convert("nxconv_mcstoucs", BytesIn(codePage, text, bytes), UnitsOut(out));
}

int nxconv_mcstomcs(int fromCodePage, int toCodePage, const char* text, int bytes, char* out) {
  if (nxconv_iscii_is_page(fromCodePage) || nxconv_iscii_is_page(toCodePage)) {
    return IsciiMbcsToMbcs("nxconv_mcstomcs", fromCodePage, toCodePage, text, bytes, out, nullptr, false);
  }
  return Convert("nxconv_mcstomcs", BytesIn(fromCodePage, text, bytes), BytesOut(toCodePage, out));
}

// With kSameCodePage the text is checked character by character and copied
// byte for byte: decoding and encoding again could pick another of two byte
// forms some pages give one character.
int nxconv_mcstomcs4sync(int codePage, int sourceCodePage, const char* text, int bytes, char* out, int* posMap) {
  const bool same = sourceCodePage == kSameCodePage;
  if (nxconv_iscii_is_page(codePage) || nxconv_iscii_is_page(sourceCodePage)) {
    return IsciiMbcsToMbcs("nxconv_mcstomcs4sync", same ? codePage : sourceCodePage, codePage, text, bytes, out, posMap,
                           true);
  }
  return Convert("nxconv_mcstomcs4sync", BytesIn(same ? codePage : sourceCodePage, text, bytes),
                 BytesOut(codePage, out, posMap, true), same ? NXCONV_MODE_COPY : NXCONV_MODE_ENCODE);
}

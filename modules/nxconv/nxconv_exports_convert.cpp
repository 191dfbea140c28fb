// The conversion entry points. Results: output length in bytes (in UTF-16
// units for the ucs outputs), 0 for an empty text, negative NXCONV_ERR_
// codes for failures. Position maps hold, per output byte, the byte offset
// of its source character (2 x unit index for UTF-16 sources).
#include "nxconv_codepages.h"
#include "nxconv_convert.h"
#include "nxconv_exports.h"

namespace {

// Meaning "the text is already in the target code page".
constexpr int kSameCodePage = -1;

NxconvSource BytesIn(int codePage, const char* text, int count) {
  return NxconvSource{codePage, text, nullptr, count};
}

NxconvSource UnitsIn(const uint16_t* units, int count) {
  return NxconvSource{0, nullptr, units, count};
}

NxconvTarget BytesOut(int codePage, char* out, int* map = nullptr, bool mapRequired = false) {
  return NxconvTarget{codePage, out, nullptr, map, mapRequired};
}

NxconvTarget UnitsOut(uint16_t* out) { return NxconvTarget{0, nullptr, out, nullptr, false}; }

int Convert(const char* entryName, NxconvSource source, NxconvTarget target,
            NxconvMode mode = NXCONV_MODE_ENCODE) {
  return nxconv_convert(entryName, &source, &target, mode);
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
  return Convert("nxconv_utf8tomcs", BytesIn(kNxconvUtf8CodePage, utf8, bytes), BytesOut(codePage, out));
}

int nxconv_utf8tomcs4sync(int codePage, const char* utf8, int bytes, char* out, int* posMap) {
  return Convert("nxconv_utf8tomcs4sync", BytesIn(kNxconvUtf8CodePage, utf8, bytes),
                 BytesOut(codePage, out, posMap, true));
}

int nxconv_ucstomcs(int codePage, const uint16_t* ucs, int chars, char* out) {
  return Convert("nxconv_ucstomcs", UnitsIn(ucs, chars), BytesOut(codePage, out));
}

int nxconv_ucstomcs4sync(int codePage, const uint16_t* ucs, int chars, char* out, int* posMap) {
  return Convert("nxconv_ucstomcs4sync", UnitsIn(ucs, chars), BytesOut(codePage, out, posMap, true));
}

int nxconv_mcstoucs(int codePage, const char* text, int bytes, uint16_t* out) {
  return Convert("nxconv_mcstoucs", BytesIn(codePage, text, bytes), UnitsOut(out));
}

int nxconv_mcstomcs(int fromCodePage, int toCodePage, const char* text, int bytes, char* out) {
  return Convert("nxconv_mcstomcs", BytesIn(fromCodePage, text, bytes), BytesOut(toCodePage, out));
}

// With kSameCodePage the text is checked character by character and copied
// byte for byte: decoding and encoding again could pick another of two byte
// forms some pages give one character.
int nxconv_mcstomcs4sync(int codePage, int sourceCodePage, const char* text, int bytes, char* out,
                         int* posMap) {
  const bool same = sourceCodePage == kSameCodePage;
  return Convert("nxconv_mcstomcs4sync", BytesIn(same ? codePage : sourceCodePage, text, bytes),
                 BytesOut(codePage, out, posMap, true),
                 same ? NXCONV_MODE_COPY : NXCONV_MODE_ENCODE);
}

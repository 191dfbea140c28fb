// The nine exports of one library, named after its code page
// (cp57003_utf8tomcs, ...). They check their arguments and hand over to
// the conversions; see include/charset/charset.h for the contract.
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "charset/charset.h"
#include "charset_convert.h"
#include "charset_page.h"
#include "nxapi/nxapi_platform.h"

#define CHARSET_EXPORT NXAPI_EXPORT
#define CHARSET_NAME(stem) CHARSET_EXPORT_NAME(CHARSET_CODE_PAGE, stem)

// Each declared with its typedef, so a definition of another shape fails
// to compile.
CHARSET_EXPORT std::remove_pointer_t<CHARSET_GETISOSTR_FUNC> CHARSET_NAME(getisostr);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_GETVERSION_FUNC> CHARSET_NAME(getversion);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_MCSTOUCS_FUNC> CHARSET_NAME(mcstoucs);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_MCSTOMCS_FUNC> CHARSET_NAME(mcstomcs);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_MCSTOMCS4SYNC_FUNC> CHARSET_NAME(mcstomcs4sync);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_UCSTOMCS_FUNC> CHARSET_NAME(ucstomcs);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_UCSTOMCS4SYNC_FUNC> CHARSET_NAME(ucstomcs4sync);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_UTF8TOMCS_FUNC> CHARSET_NAME(utf8tomcs);
CHARSET_EXPORT std::remove_pointer_t<CHARSET_UTF8TOMCS4SYNC_FUNC> CHARSET_NAME(utf8tomcs4sync);

namespace {

using charset::kCodePage;

// Inputs the conversions take: present, not empty, and short enough that
// the room they need is an int.
bool Convertible(const void* input, int length, int unitsPerInput) {
  return input != nullptr && length > 0 && length <= (INT_MAX - 1) / unitsPerInput;
}

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
unsigned char* Bytes(char* text) { return reinterpret_cast<unsigned char*>(text); }

int MbcsToMbcs(int target, const char* mcs, int length, char* out, int* offsets) {
  if (!Convertible(mcs, length, 4)) return 0;
  if (target == CHARSET_TARGET_UTF8) return charset::IsciiToUtf8(Bytes(mcs), length, Bytes(out), offsets);
  if (target == kCodePage) return charset::IsciiToIscii(Bytes(mcs), length, Bytes(out), offsets);
  return 0;
}

int UcsToMbcs(const uint16_t* ucs, int length, char* out, int* offsets) {
  if (!Convertible(ucs, length, 12)) return 0;
  return charset::UcsToIscii(ucs, length, Bytes(out), offsets);
}

int Utf8ToMbcs(const char* utf8, int length, char* out, int* offsets) {
  if (!Convertible(utf8, length, 4)) return 0;
  return charset::Utf8ToIscii(Bytes(utf8), length, Bytes(out), offsets);
}

}  // namespace

int CHARSET_NAME(getisostr)(int, const char* key, char* out) {
  if (key == nullptr || out == nullptr) return CHARSET_ERR_ARGUMENT;
  std::memset(out, 0, CHARSET_TEXT_SIZE);
  // Compare up to the library key's terminator, so a short key stops at
  // its own terminator and a long one at the first extra character.
  const char* own = charset::kIdentity.key;
  for (int index = 0;; ++index) {
    if (key[index] != own[index]) return index + 1;
    if (own[index] == '\0') break;
  }
  const int length = std::snprintf(out, CHARSET_TEXT_SIZE, "%s", charset::kIdentity.locale);
  return length;
}

int CHARSET_NAME(getversion)(char* out) {
  if (out == nullptr) return CHARSET_ERR_ARGUMENT;
  std::memset(out, 0, CHARSET_TEXT_SIZE);
  const int length = std::snprintf(out, CHARSET_TEXT_SIZE, "%s, %s", charset::kVersion, __DATE__);
  return length < CHARSET_TEXT_SIZE ? length : CHARSET_TEXT_SIZE - 1;
}

int CHARSET_NAME(mcstoucs)(int, const char* mcs, int length, uint16_t* out) {
  if (!Convertible(mcs, length, 1)) return 0;
  return charset::IsciiToUcs(Bytes(mcs), length, out);
}

int CHARSET_NAME(mcstomcs)(int, int target, const char* mcs, int length, char* out) {
  return MbcsToMbcs(target, mcs, length, out, nullptr);
}

int CHARSET_NAME(mcstomcs4sync)(int, int target, const char* mcs, int length, char* out, int* offsets) {
  return MbcsToMbcs(target, mcs, length, out, offsets);
}

int CHARSET_NAME(ucstomcs)(int, const uint16_t* ucs, int length, char* out) {
  return UcsToMbcs(ucs, length, out, nullptr);
}

int CHARSET_NAME(ucstomcs4sync)(int, const uint16_t* ucs, int length, char* out, int* offsets) {
  return UcsToMbcs(ucs, length, out, offsets);
}

int CHARSET_NAME(utf8tomcs)(int, const char* utf8, int length, char* out) {
  return Utf8ToMbcs(utf8, length, out, nullptr);
}

int CHARSET_NAME(utf8tomcs4sync)(int, const char* utf8, int length, char* out, int* offsets) {
  return Utf8ToMbcs(utf8, length, out, offsets);
}

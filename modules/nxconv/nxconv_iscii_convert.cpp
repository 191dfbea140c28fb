#include "nxconv_iscii_convert.h"

#include <climits>
#include <memory>

#include "nxconv_errors.h"
#include "nxconv_iscii.h"
#include "nxconv_log.h"

namespace {

// The converter's bound on byte outputs, per source element.
constexpr int kBytesPerSourceElement = 4;

template <typename Element>
int LengthBeforeNul(const Element* text, int count) {
  int length = 0;
  while (length < count && text[length] != 0) ++length;
  return length;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Checks the arguments and finds the library. On success *length is the
// text's length before its count or first NUL.
template <typename Element>
int Begin(const char* entryName, int codePage, const Element* text, int count, const void* out, const int* map,
          bool mapRequired, const NxconvIsciiLibrary** library, int* length) {
  if (text == nullptr || out == nullptr || (mapRequired && map == nullptr) || count < 0 ||
      count > (INT_MAX - 1) / (3 * kBytesPerSourceElement)) {
    NXCONV_LOG_E("%s : invalid argument (count %d)", entryName, count);
    return NXCONV_ERR_ARGUMENT;
  }
  *library = nxconv_iscii_library(codePage);
  if (*library == nullptr) {
    NXCONV_LOG_E("%s : code page %d has no charset library", entryName, codePage);
    return NXCONV_ERR_CODEPAGE;
  }
  *length = LengthBeforeNul(text, count);
  return 0;
}

template <typename Element>
int Fail(const char* entryName, int result, Element* out) {
  out[0] = 0;
  NXCONV_LOG_E("%s : %s (%d)", entryName, result == NXCONV_ERR_NO_ROOM ? "output bound reached" : "failure", result);
  return result;
}

// The charset library gives a character's second and further bytes the
// offset of its last UTF-8 byte; the converter's maps name where the
// character starts.
void MapToCharacterStarts(const unsigned char* utf8, int* map, int length) {
  for (int index = 1; index < length; ++index) {
    if (IsContinuation(utf8[map[index]])) map[index] = map[index - 1];
  }
}

// The library's offset array when the caller wants a map: the room the
// library fills, of which the caller gets one entry per output byte.
class Offsets {
 public:
  Offsets(const int* map, int room) : offsets_(map != nullptr ? new int[static_cast<std::size_t>(room)] : nullptr) {}
  int* get() const { return offsets_.get(); }
  void CopyTo(int* map, int count) const {
    for (int index = 0; map != nullptr && index < count; ++index) map[index] = offsets_[index];
  }

 private:
  std::unique_ptr<int[]> offsets_;
};

}  // namespace

int nxconv_iscii_from_utf8(const char* entryName, int codePage, const char* utf8, int bytes, char* out, int* map,
                           bool mapRequired) {
  const NxconvIsciiLibrary* library = nullptr;
  int length = 0;
  const int begun = Begin(entryName, codePage, utf8, bytes, out, map, mapRequired, &library, &length);
  if (begun < 0) return out != nullptr ? Fail(entryName, begun, out) : begun;
  if (length == 0) {
    out[0] = 0;
    return 0;
  }
  // The library's room for UTF-8 input is the converter's bound exactly,
  // so it writes the caller's output directly; its offsets run one entry
  // past the output, which the caller's map need not hold.
  static_assert(CHARSET_MCS_ROOM_FROM_UTF8(1) - 1 == kBytesPerSourceElement);
  Offsets offsets(map, CHARSET_MCS_ROOM_FROM_UTF8(length));
  const int written = library->utf8tomcs4sync(0, utf8, length, out, offsets.get());
  offsets.CopyTo(map, written);
  if (map != nullptr) MapToCharacterStarts(reinterpret_cast<const unsigned char*>(utf8), map, written);
  return written;
}

int nxconv_iscii_from_ucs(const char* entryName, int codePage, const uint16_t* ucs, int units, char* out, int* map,
                          bool mapRequired) {
  const NxconvIsciiLibrary* library = nullptr;
  int length = 0;
  const int begun = Begin(entryName, codePage, ucs, units, out, map, mapRequired, &library, &length);
  if (begun < 0) return out != nullptr ? Fail(entryName, begun, out) : begun;
  if (length == 0) {
    out[0] = 0;
    return 0;
  }
  // A unit may become more bytes than the caller's bound (a Hangul
  // syllable is three entries): convert into the room the library needs,
  // then hand over what fits the bound, or nothing.
  const std::size_t room = static_cast<std::size_t>(CHARSET_MCS_ROOM_FROM_UCS(length));
  std::unique_ptr<char[]> converted(new char[room]);
  std::unique_ptr<int[]> offsets(new int[room]);
  const int written = library->ucstomcs4sync(0, ucs, length, converted.get(), offsets.get());
  if (written > kBytesPerSourceElement * length) return Fail(entryName, NXCONV_ERR_NO_ROOM, out);
  for (int index = 0; index < written; ++index) {
    out[index] = converted[index];
    if (map != nullptr) map[index] = 2 * offsets[index];
  }
  out[written] = 0;
  return written;
}

int nxconv_iscii_to_ucs(const char* entryName, int codePage, const char* text, int bytes, uint16_t* out) {
  const NxconvIsciiLibrary* library = nullptr;
  int length = 0;
  const int begun = Begin(entryName, codePage, text, bytes, out, nullptr, false, &library, &length);
  if (begun < 0) return out != nullptr ? Fail(entryName, begun, out) : begun;
  if (length == 0) {
    out[0] = 0;
    return 0;
  }
  return library->mcstoucs(0, text, length, out);
}

int nxconv_iscii_to_utf8(const char* entryName, int codePage, const char* text, int bytes, char* out, int* map,
                         bool mapRequired) {
  const NxconvIsciiLibrary* library = nullptr;
  int length = 0;
  const int begun = Begin(entryName, codePage, text, bytes, out, map, mapRequired, &library, &length);
  if (begun < 0) return out != nullptr ? Fail(entryName, begun, out) : begun;
  if (length == 0) {
    out[0] = 0;
    return 0;
  }
  static_assert(CHARSET_MCS_ROOM_FROM_MCS(1) - 1 == kBytesPerSourceElement);
  Offsets offsets(map, CHARSET_MCS_ROOM_FROM_MCS(length));
  const int written = library->mcstomcs4sync(0, CHARSET_TARGET_UTF8, text, length, out, offsets.get());
  offsets.CopyTo(map, written);
  return written;
}

int nxconv_iscii_copy(const char* entryName, int codePage, const char* text, int bytes, char* out, int* map,
                      bool mapRequired) {
  const NxconvIsciiLibrary* library = nullptr;
  int length = 0;
  const int begun = Begin(entryName, codePage, text, bytes, out, map, mapRequired, &library, &length);
  if (begun < 0) return out != nullptr ? Fail(entryName, begun, out) : begun;
  for (int index = 0; index < length; ++index) {
    out[index] = text[index];
    if (map != nullptr) map[index] = index;
  }
  out[length] = 0;
  return length;
}

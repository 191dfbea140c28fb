/*
 * Reads a source as UTF-16 units, UTF-8 bytes or a system-converted page, and hands out one
 * decoded character per nxconv_reader_next call, with its source offset and byte length. Open
 * first, call next until it returns 0 or an error, then close. Close releases only a decoder that
 * open_bytes created.
 */
#include "nxconv_reader.h"

#include "nxconv_codepages.h"
#include "nxconv_errors.h"
#include "nxconv_unicode.h"

namespace {

template <typename Element>
int LengthBeforeNul(const Element* text, int count) {
  int length = 0;
  while (length < count && text[length] != 0) ++length;
  return length;
}

int NextUnits(NxconvReader* reader, NxconvChar* character) {
  uint32_t code = 0;
  // Decoding only up to end means a high surrogate in the last unit fails rather than reading past
  // the text.
  const int units = nxconv_utf16_decode(reader->units + reader->position,
                                        reader->end - reader->position, &code);
  if (units < 0) return units;
  character->codes[0] = code;
  character->codeCount = 1;
  // Lengths are in bytes, so a surrogate pair takes 4, in step with offsets of 2 x unit index.
  character->length = 2 * units;
  reader->position += units;
  return 1;
}

int NextBytes(NxconvReader* reader, NxconvChar* character) {
  const unsigned char* text = reader->bytes + reader->position;
  const int available = reader->end - reader->position;
  int length = 0;
  if (nxconv_codepage_is_utf8(reader->codePage)) {
    length = nxconv_utf8_decode(text, available, &character->codes[0]);
    character->codeCount = 1;
  } else {
    length = nxconv_page_decode(&reader->decoder, text, available, character->codes, &character->codeCount);
  }
  if (length < 0) return length;
  character->length = length;
  reader->position += length;
  return 1;
}

}  // namespace

int nxconv_reader_open_bytes(NxconvReader* reader, int codePage, const char* text, int count) {
  *reader = NxconvReader{};
  reader->bytes = reinterpret_cast<const unsigned char*>(text);
  // With count 10 and text "ab\0...", end is 2.
  reader->end = LengthBeforeNul(reader->bytes, count);
  reader->codePage = codePage;
  // UTF-8 is decoded here, so no system decoder is opened and close has nothing to release.
  if (nxconv_codepage_is_utf8(codePage)) return 0;
  return nxconv_page_open_decoder(codePage, &reader->decoder);
}

void nxconv_reader_open_units(NxconvReader* reader, const uint16_t* units, int count) {
  *reader = NxconvReader{};
  reader->units = units;
  reader->end = LengthBeforeNul(units, count);
  reader->codePage = 0;
}

void nxconv_reader_close(NxconvReader* reader) { nxconv_page_close(&reader->decoder); }

int nxconv_reader_next(NxconvReader* reader, NxconvChar* character) {
  if (reader->position >= reader->end) return 0;
  const bool isUnits = reader->units != nullptr;
  // The offset is set before decoding, so on a failure it still names the bad character; unit 3
  // gives offset 6.
  character->offset = isUnits ? 2 * reader->position : reader->position;
  return isUnits ? NextUnits(reader, character) : NextBytes(reader, character);
}

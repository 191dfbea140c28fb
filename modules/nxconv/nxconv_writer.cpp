/*
 * Fills a UTF-16 or byte output one reader character at a time, either encoding its code points or
 * copying its source bytes, and records each byte's source offset in the optional map. Open, then
 * put or copy per character, then finish to terminate, or discard after a failure, then close.
 */
#include "nxconv_writer.h"

#include "nxconv_codepages.h"
#include "nxconv_errors.h"
#include "nxconv_unicode.h"

namespace {

int AppendBytes(NxconvWriter* writer, const unsigned char* bytes, int count, int sourceOffset) {
  // The whole count is checked before any byte is written, so a character lands whole or not at
  // all: with capacity 5 and length 4, a 2-byte character fails and nothing is written.
  if (count > writer->capacity - writer->length) return NXCONV_ERR_NO_ROOM;
  for (int index = 0; index < count; ++index) {
    writer->bytes[writer->length] = bytes[index];
    // Every byte of one character gets the same offset, the start of its source character.
    if (writer->map != nullptr) writer->map[writer->length] = sourceOffset;
    ++writer->length;
  }
  return 0;
}

int PutUnits(NxconvWriter* writer, uint32_t code) {
  // Page decoders only hand out valid scalar values, but a stray surrogate
  // must never reach a UTF-16 output as if it were half of a pair.
  if (!nxconv_code_is_valid(code)) return NXCONV_ERR_INVALID_INPUT;
  const int units = nxconv_utf16_length(code);
  // A supplementary code point needs two units, so with one unit of room it fails rather than
  // write half a pair.
  if (units > writer->capacity - writer->length) return NXCONV_ERR_NO_ROOM;
  nxconv_utf16_encode(code, writer->units + writer->length);
  writer->length += units;
  return 0;
}

int PutBytes(NxconvWriter* writer, uint32_t code, int sourceOffset) {
  unsigned char encoded[kNxconvMaxCharBytes];
  int count = 0;
  if (nxconv_codepage_is_utf8(writer->codePage)) {
    count = nxconv_utf8_length(code);
    // An invalid code gives a negative count, which skips the encode and is returned below.
    if (count > 0) nxconv_utf8_encode(code, encoded);
  } else {
    count = nxconv_page_encode(&writer->encoder, code, encoded);
  }
  if (count < 0) return count;
  return AppendBytes(writer, encoded, count, sourceOffset);
}

}  // namespace

int nxconv_writer_open_bytes(NxconvWriter* writer, int codePage, char* out, int* map, int capacity) {
  *writer = NxconvWriter{};
  writer->bytes = reinterpret_cast<unsigned char*>(out);
  writer->map = map;
  writer->capacity = capacity;
  writer->codePage = codePage;
  if (nxconv_codepage_is_utf8(codePage)) return 0;
  return nxconv_page_open_encoder(codePage, &writer->encoder);
}

void nxconv_writer_open_units(NxconvWriter* writer, uint16_t* out, int capacity) {
  *writer = NxconvWriter{};
  writer->units = out;
  writer->capacity = capacity;
}

void nxconv_writer_close(NxconvWriter* writer) { nxconv_page_close(&writer->encoder); }

int nxconv_writer_put(NxconvWriter* writer, const NxconvChar* character) {
  // A character may decode to several code points. If a later one fails, the earlier ones stay
  // appended.
  for (int index = 0; index < character->codeCount; ++index) {
    const uint32_t code = character->codes[index];
    const int result = writer->units != nullptr ? PutUnits(writer, code)
                                                : PutBytes(writer, code, character->offset);
    if (result < 0) return result;
  }
  return 0;
}

int nxconv_writer_copy(NxconvWriter* writer, const unsigned char* source, const NxconvChar* character) {
  // The character's offset is a byte offset into the source, so this applies only to byte sources.
  return AppendBytes(writer, source + character->offset, character->length, character->offset);
}

int nxconv_writer_finish(NxconvWriter* writer) {
  if (writer->units != nullptr) {
    // Writing at index length uses the one element past capacity that the buffer must hold.
    writer->units[writer->length] = 0;
  } else {
    writer->bytes[writer->length] = 0;
  }
  return writer->length;
}

void nxconv_writer_discard(NxconvWriter* writer) {
  // With length reset, the terminator goes at index 0. Map entries already written remain, but the
  // result counts none.
  writer->length = 0;
  nxconv_writer_finish(writer);
}

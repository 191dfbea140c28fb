/*
 * Runs one conversion call. It checks the source and target descriptions, opens a reader over the
 * source (UTF-16 units or code-page bytes) and a writer over the target, then moves characters
 * from reader to writer until the reader reports the end. The writer's bound is fixed when it
 * opens, from the source count. On any failure the writer's output is discarded and one error line
 * naming the entry point is logged. Once the ends have been opened, reader and writer are both
 * closed on every path.
 */
#include "nxconv_convert.h"

#include <climits>

#include "nxconv_errors.h"
#include "nxconv_log.h"
#include "nxconv_reader.h"
#include "nxconv_writer.h"

namespace {

// Each served character grows by at most 3 bytes (one byte of 1252 becoming
// three of UTF-8); four per source element leaves room to spare and matches
// the len x 4 + 10 buffers the SDK allocates.
constexpr int kBytesPerSourceElement = 4;

// Only supplies text for the failure log; codes not listed read as "failure".
const char* DescribeError(int code) {
  switch (code) {
    case NXCONV_ERR_INVALID_INPUT: return "invalid source text";
    case NXCONV_ERR_UNREPRESENTABLE: return "character not representable in the target code page";
    case NXCONV_ERR_NO_ROOM: return "output bound reached";
    default: return "failure";
  }
}

bool ArgumentsValid(const NxconvSource* source, const NxconvTarget* target) {
  if (source->bytes == nullptr && source->units == nullptr) return false;
  if (target->bytes == nullptr && target->units == nullptr) return false;
  if (target->mapRequired && target->map == nullptr) return false;
  // The upper bound keeps kBytesPerSourceElement x count, plus one, within int for the writer's
  // byte bound.
  return source->count >= 0 && source->count <= (INT_MAX - 1) / kBytesPerSourceElement;
}

int OpenEnds(const NxconvSource* source, const NxconvTarget* target, NxconvReader* reader,
             NxconvWriter* writer) {
  int result = 0;
  // When both pointers are set, the units side is the one used, here and for the target.
  if (source->units != nullptr) {
    nxconv_reader_open_units(reader, source->units, source->count);
  } else {
    result = nxconv_reader_open_bytes(reader, source->codePage, source->bytes, source->count);
  }
  if (target->units != nullptr) {
    // A UTF-16 target is bounded by count units, a byte target by 4 x count bytes.
    nxconv_writer_open_units(writer, target->units, source->count);
  } else {
    const int opened = nxconv_writer_open_bytes(writer, target->codePage, target->bytes, target->map,
                                                kBytesPerSourceElement * source->count);
    // The writer is opened even after a reader failure; when both fail, the reader's error is the
    // one returned.
    if (result == 0) result = opened;
  }
  return result;
}

// The character loop; on failure *failedOffset names the source byte.
int Transfer(NxconvReader* reader, NxconvWriter* writer, NxconvMode mode, int* failedOffset) {
  NxconvChar character{};
  for (;;) {
    // failedOffset is refreshed on every read, so on failure it holds the offset of the character
    // last read.
    const int next = nxconv_reader_next(reader, &character);
    *failedOffset = character.offset;
    // At the end of the text, the writer's finish result (the output length or an error) becomes
    // the call's result.
    if (next == 0) return nxconv_writer_finish(writer);
    if (next < 0) return next;
    // Copy mode hands the writer the reader's source bytes, so it copies the character's bytes
    // instead of encoding it again.
    const int written = mode == NXCONV_MODE_COPY ? nxconv_writer_copy(writer, reader->bytes, &character)
                                                 : nxconv_writer_put(writer, &character);
    if (written < 0) return written;
  }
}

}  // namespace

int nxconv_convert(const char* entryName, const NxconvSource* source, const NxconvTarget* target,
                   NxconvMode mode) {
  if (!ArgumentsValid(source, target)) {
    NXCONV_LOG_E("%s : invalid argument (count %d)", entryName, source->count);
    return NXCONV_ERR_ARGUMENT;
  }
  NxconvReader reader;
  NxconvWriter writer;
  int result = OpenEnds(source, target, &reader, &writer);
  if (result < 0) {
    nxconv_writer_discard(&writer);
    // A UTF-16 side is logged as 1200 because it has no code page of its own here.
    NXCONV_LOG_E("%s : code page %d -> %d is not served", entryName,
                 source->units != nullptr ? 1200 : source->codePage,
                 target->units != nullptr ? 1200 : target->codePage);
  } else {
    int failedOffset = 0;
    result = Transfer(&reader, &writer, mode, &failedOffset);
    if (result < 0) {
      nxconv_writer_discard(&writer);
      NXCONV_LOG_E("%s : %s at source byte %d (%d)", entryName, DescribeError(result), failedOffset,
                   result);
    }
  }
  nxconv_reader_close(&reader);
  nxconv_writer_close(&writer);
  return result;
}

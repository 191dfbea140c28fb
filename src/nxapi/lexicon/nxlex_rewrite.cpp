
/*
 * Keeps a growable text and, for each of its bytes, the source range it came from, both sized by
 * nCapacity; the text buffer is one byte longer so it stays NUL-terminated after every change.
 * nxlex_rewrite_new builds the identity record of a caller's text. The two append functions build
 * rewritten records, either from copied bytes that keep their ranges or from new bytes that all
 * share one range, and they grow through Room and nxlex_rewrite_reserve. nxlex_rewrite_map leads a
 * position back to the source.
 */
#include "lexicon/nxlex_rewrite.h"

#include <cstring>

#include "base/nxapi_memory.h"

namespace {

// The largest text a record holds: its text buffer keeps one more byte.
constexpr long kMaxCapacity = 0x7FFFFFF0L;

// Makes room for `extra` more bytes, doubling so that appending stays linear.
bool Room(NXLEX_REWRITE* record, int extra) {
  const long wanted = static_cast<long>(record->nLength) + extra;
  if (wanted <= record->nCapacity) return true;
  if (wanted > kMaxCapacity) return false;
  // Small records start at 64 and larger ones double; e.g. capacity 100, length 90, extra 20 gives
  // wanted 110 and grown 200, while capacity 64 with extra 500 takes wanted exactly.
  long grown = record->nCapacity > 32 ? static_cast<long>(record->nCapacity) * 2 : 64;
  if (grown < wanted) grown = wanted;
  if (grown > kMaxCapacity) grown = kMaxCapacity;
  return nxlex_rewrite_reserve(record, static_cast<int>(grown));
}

}  // namespace

NXLEX_REWRITE* nxlex_rewrite_new_empty(int sourceLength) {
  auto* record = static_cast<NXLEX_REWRITE*>(nx_calloc(1, sizeof(NXLEX_REWRITE)));
  if (record == nullptr) return nullptr;
  record->nSourceLength = sourceLength;
  // Room for the whole source (at least 1) up front means a record rebuilt from an unchanged text
  // never grows; a failed reserve frees the half-made record.
  if (!nxlex_rewrite_reserve(record, sourceLength > 0 ? sourceLength : 1)) {
    nxlex_rewrite_free(record);
    return nullptr;
  }
  return record;
}

NXLEX_REWRITE* nxlex_rewrite_new(const char* text, int length) {
  NXLEX_REWRITE* record = nxlex_rewrite_new_empty(length);
  if (record == nullptr) return nullptr;
  std::memcpy(record->pText, text, static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) record->pRanges[i] = NXLEX_RANGE{i, i + 1};
  record->nLength = length;
  record->pText[length] = '\0';
  return record;
}

void nxlex_rewrite_free(NXLEX_REWRITE* record) {
  if (record == nullptr) return;
  nx_free(record->pText);
  nx_free(record->pRanges);
  nx_free(record);
}

void nxlex_rewrite_clear(NXLEX_REWRITE* record) {
  record->nLength = 0;
  if (record->pText != nullptr) record->pText[0] = '\0';
}

bool nxlex_rewrite_reserve(NXLEX_REWRITE* record, int capacity) {
  if (capacity <= record->nCapacity) return true;
  // One more text byte than the capacity keeps the text terminated.
  auto* text = static_cast<char*>(nx_realloc(record->pText, static_cast<std::size_t>(capacity) + 1));
  if (text == nullptr) return false;
  record->pText = text;
  auto* ranges = static_cast<NXLEX_RANGE*>(
      nx_realloc(record->pRanges, static_cast<std::size_t>(capacity) * sizeof(NXLEX_RANGE)));
  // If this second realloc fails, nCapacity still holds the old size, which both buffers can hold,
  // so the record stays usable.
  if (ranges == nullptr) return false;
  record->pRanges = ranges;
  record->nCapacity = capacity;
  record->pText[record->nLength] = '\0';
  return true;
}

bool nxlex_rewrite_append_copy(NXLEX_REWRITE* record, const NXLEX_REWRITE& from, int begin, int end) {
  const int count = end - begin;
  // An empty range appends nothing and succeeds; a reversed one fails without changing the record.
  if (count <= 0) return count == 0;
  if (!Room(record, count)) return false;
  std::memcpy(record->pText + record->nLength, from.pText + begin, static_cast<std::size_t>(count));
  std::memcpy(record->pRanges + record->nLength, from.pRanges + begin,
              static_cast<std::size_t>(count) * sizeof(NXLEX_RANGE));
  record->nLength += count;
  record->pText[record->nLength] = '\0';
  return true;
}

bool nxlex_rewrite_append_bytes(NXLEX_REWRITE* record, const char* bytes, int count, NXLEX_RANGE source) {
  if (count <= 0) return count == 0;
  if (!Room(record, count)) return false;
  std::memcpy(record->pText + record->nLength, bytes, static_cast<std::size_t>(count));
  // Every inserted byte gets the same range, which is how nxlex_rewrite_map recognises the inside
  // of one replacement.
  for (int i = 0; i < count; ++i) record->pRanges[record->nLength + i] = source;
  record->nLength += count;
  record->pText[record->nLength] = '\0';
  return true;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameSource(const NXLEX_RANGE& a, const NXLEX_RANGE& b) { return a.nStart == b.nStart && a.nEnd == b.nEnd; }

}  // namespace

bool nxlex_rewrite_map(const NXLEX_REWRITE& record, int* position) {
  const int at = *position;
  // The end of the text maps to the end of the source, also for an empty record, where position 0
  // is the end.
  if (at == record.nLength) {
    *position = record.nSourceLength;
    return true;
  }
  if (at < 0 || at > record.nLength) return false;
  // Inside the text one replacement inserted, a word that ends before a
  // space covers the whole source of the replacement, so that every word
  // of "Good morning" said for "Hi" points at "Hi".
  const bool inside_replacement = at > 0 && SameSource(record.pRanges[at - 1], record.pRanges[at]);
  if (inside_replacement && IsSpace(record.pText[at]) && !IsSpace(record.pText[at - 1])) {
    *position = record.pRanges[at - 1].nEnd;
  } else {
    *position = record.pRanges[at].nStart;
  }
  return true;
}

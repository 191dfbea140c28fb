// The rewrite record: a text together with, for every byte, the range of
// bytes of the caller's text it came from. The lexicon builds the rewritten
// request text in it, and word and mark positions in the rewritten text are
// led back to the caller's text through it.
#pragma once

#include <cstdint>

struct NXLEX_RANGE {
  int32_t nStart;  // first source byte
  int32_t nEnd;    // one past the last source byte
};

struct NXLEX_REWRITE {
  int nCapacity;        // bytes the text and the ranges have room for
  int nLength;          // bytes of text
  char* pText;          // NUL-terminated
  NXLEX_RANGE* pRanges; // one range per byte of text
  int nSourceLength;    // length of the caller's text the ranges point into
};

// A record of `length` bytes of `text` where byte i comes from [i, i+1);
// null when memory runs out.
NXLEX_REWRITE* nxlex_rewrite_new(const char* text, int length);

// An empty record whose ranges point into a source of `sourceLength` bytes.
NXLEX_REWRITE* nxlex_rewrite_new_empty(int sourceLength);

void nxlex_rewrite_free(NXLEX_REWRITE* record);

// Empties the record for reuse, keeping its room.
void nxlex_rewrite_clear(NXLEX_REWRITE* record);

// Grows the room to at least `capacity` bytes; false when memory runs out.
bool nxlex_rewrite_reserve(NXLEX_REWRITE* record, int capacity);

// Appends bytes [begin, end) of `from` with their own source ranges.
bool nxlex_rewrite_append_copy(NXLEX_REWRITE* record, const NXLEX_REWRITE& from, int begin, int end);

// Appends `count` new bytes that all come from `source`.
bool nxlex_rewrite_append_bytes(NXLEX_REWRITE* record, const char* bytes, int count, NXLEX_RANGE source);

// Leads a position in the record's text back to the source: the start of
// the source range of the byte there, or the source length for the end of
// the text. A position inside the text of one replacement where a word
// ends (a space follows) goes to the end of the replacement's source
// instead, so that no word of a longer replacement maps to nothing.
// False, leaving the position alone, outside the text.
bool nxlex_rewrite_map(const NXLEX_REWRITE& record, int* position);

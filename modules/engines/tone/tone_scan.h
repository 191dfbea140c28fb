// Splits a text into what the engine speaks: words and pause tags. Other
// tags and blanks are skipped.
#pragma once

#include <cstdint>

enum ToneTokenKind { TONE_TOKEN_WORD = 1, TONE_TOKEN_PAUSE = 2 };

struct ToneToken {
  int32_t kind;
  int32_t start;    // byte offset of the word or of the tag's "<"
  int32_t end;      // just past the word or the tag's ">"
  int32_t pauseMs;  // pause tags only, at most TONE_MAX_PAUSE_TAG_MS
};

// The next token at or after *cursor, which moves past it: 1, or 0 at the
// end of the text.
int tone_scan_next(const char* text, int32_t length, int32_t* cursor, ToneToken* token);

int tone_scan_is_blank(unsigned char byte);

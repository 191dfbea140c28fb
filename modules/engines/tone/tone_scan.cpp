/*
 * Tokenises text byte by byte from a caller-held cursor. A "<" opens a tag that runs to the next
 * ">" or to the end of the text. An nxml_pause tag with a readable time becomes a pause token, and
 * any other tag is skipped whole. Blanks are skipped, and any other run of bytes up to a blank or
 * "<" is a word. Names are matched case-insensitively in ASCII.
 */
#include "tone_scan.h"

#include <cstring>

#include "tone_engine.h"

namespace {

constexpr char kPauseTagName[] = "nxml_pause";
constexpr char kTimeAttribute[] = "time";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// word must be lowercase, since only the text side is lowered. The length check keeps reads within
// available.
bool MatchesNoCase(const char* text, int32_t available, const char* word) {
  const int32_t length = static_cast<int32_t>(std::strlen(word));
  if (available < length) return false;
  for (int32_t i = 0; i < length; ++i) {
    if (Lower(text[i]) != word[i]) return false;
  }
  return true;
}

int32_t SkipBlanks(const char* text, int32_t at, int32_t end) {
  while (at < end && tone_scan_is_blank(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// Digits at text[at..end) (optionally quoted), clamped to the pause limit.
bool ParseMilliseconds(const char* text, int32_t at, int32_t end, int32_t* ms) {
  char quote = 0;
  if (at < end && (text[at] == '"' || text[at] == '\'')) quote = text[at++];
  int64_t value = 0;
  const int32_t first = at;
  // Once past the limit, value is pinned at limit + 1, so long digit runs cannot overflow. The
  // final clamp then gives exactly the limit.
  while (at < end && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    if (value > TONE_MAX_PAUSE_TAG_MS) value = TONE_MAX_PAUSE_TAG_MS + 1;
    ++at;
  }
  if (at == first) return false;
  // A quoted value must close with the same quote right after the digits. An unquoted one may be
  // followed by anything.
  if (quote != 0 && (at >= end || text[at] != quote)) return false;
  *ms = static_cast<int32_t>(value > TONE_MAX_PAUSE_TAG_MS ? TONE_MAX_PAUSE_TAG_MS : value);
  return true;
}

// The time attribute of a tag body text[at..end): time = N, N quoted or not.
bool FindTimeAttribute(const char* text, int32_t at, int32_t end, int32_t* ms) {
  const int32_t nameLength = static_cast<int32_t>(sizeof kTimeAttribute - 1);
  for (int32_t i = at; i < end; ++i) {
    // Requiring a blank before the match stops "time" inside a longer name such as "runtime" from
    // matching.
    const bool startsWord = tone_scan_is_blank(static_cast<unsigned char>(text[i - 1]));
    if (!startsWord || !MatchesNoCase(text + i, end - i, kTimeAttribute)) continue;
    int32_t cursor = SkipBlanks(text, i + nameLength, end);
    if (cursor >= end || text[cursor] != '=') continue;
    cursor = SkipBlanks(text, cursor + 1, end);
    // The first "time =" found decides the result, even when its value does not parse.
    return ParseMilliseconds(text, cursor, end, ms);
  }
  return false;
}

// A tag text[open..close) with "<" at open: a pause when it is named
// nxml_pause and has a readable time.
bool ReadPauseTag(const char* text, int32_t open, int32_t close, int32_t* ms) {
  const int32_t nameStart = SkipBlanks(text, open + 1, close);
  const int32_t nameLength = static_cast<int32_t>(sizeof kPauseTagName - 1);
  if (!MatchesNoCase(text + nameStart, close - nameStart, kPauseTagName)) return false;
  const int32_t afterName = nameStart + nameLength;
  // The name must end at a blank, "/", ">" or the tag end, so "nxml_pauses" is not a pause tag.
  if (afterName < close && !tone_scan_is_blank(static_cast<unsigned char>(text[afterName])) &&
      text[afterName] != '/' && text[afterName] != '>') {
    return false;
  }
  return FindTimeAttribute(text, afterName, close, ms);
}

// Just past the tag that opens at open (the end of the text when unclosed).
int32_t TagEnd(const char* text, int32_t length, int32_t open) {
  const void* close = std::memchr(text + open, '>', static_cast<size_t>(length - open));
  // The returned end includes the ">" itself.
  return close == nullptr ? length : static_cast<int32_t>(static_cast<const char*>(close) - text) + 1;
}

int32_t WordEnd(const char* text, int32_t length, int32_t start) {
  int32_t end = start;
  while (end < length && text[end] != '<' && !tone_scan_is_blank(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  return end;
}

}  // namespace

int tone_scan_is_blank(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' || byte == '\v';
}

int tone_scan_next(const char* text, int32_t length, int32_t* cursor, ToneToken* token) {
  int32_t at = *cursor;
  while (at < length) {
    if (text[at] == '<') {
      const int32_t end = TagEnd(text, length, at);
      int32_t ms = 0;
      if (ReadPauseTag(text, at, end, &ms)) {
        *token = ToneToken{TONE_TOKEN_PAUSE, at, end, ms};
        *cursor = end;
        return 1;
      }
      // Skipped tags drop everything up to their ">", including any words inside.
      at = end;
    } else if (tone_scan_is_blank(static_cast<unsigned char>(text[at]))) {
      ++at;
    } else {
      const int32_t end = WordEnd(text, length, at);
      *token = ToneToken{TONE_TOKEN_WORD, at, end, 0};
      *cursor = end;
      return 1;
    }
  }
  *cursor = length;
  return 0;
}

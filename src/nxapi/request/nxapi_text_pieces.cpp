#include "request/nxapi_text_pieces.h"

#include "base/nxapi_log.h"

namespace {

// Breaks by preference: a later break of a better kind wins over any
// earlier one, a sentence end only in the second half of the piece so that
// pieces do not become short.
enum BreakKind { kNoBreak, kOtherBreak, kSpaceBreak, kSentenceBreak };

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool EndsSentence(const char* text, int at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\n') return true;
  if (!IsSpace(c) || at == 0) return false;
  const char before = text[at - 1];
  return before == '.' || before == '!' || before == '?';
}

BreakKind KindAt(const char* text, int at, int start) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c >= 0x40) return kNoBreak;
  if (EndsSentence(text, at) && at - start >= NXAPI_TEXT_PIECE_BYTES / 2) return kSentenceBreak;
  return IsSpace(c) ? kSpaceBreak : kOtherBreak;
}

}  // namespace

int nxapi_text_piece_end(const char* text, int length, int start) {
  if (length - start <= NXAPI_TEXT_PIECE_BYTES) return length;
  const int limit = start + NXAPI_TEXT_PIECE_BYTES;
  bool in_markup = false;
  BreakKind best_kind = kNoBreak;
  int best_end = -1;
  for (int at = start; at < limit; ++at) {
    const char c = text[at];
    if (c == '<') in_markup = true;
    if (in_markup) {
      if (c == '>') in_markup = false;
      // The markup's closing '>' is a break after it; nothing inside is.
      if (c != '>') continue;
    }
    const BreakKind kind = KindAt(text, at, start);
    if (kind != kNoBreak && kind >= best_kind) {
      best_kind = kind;
      best_end = at + 1;
    }
  }
  return best_end;
}

int nxapi_count_text_pieces(const char* text, int length, int* unbroken_at) {
  int count = 0;
  for (int start = 0; start < length; ++count) {
    const int end = nxapi_text_piece_end(text, length, start);
    if (end < 0) {
      *unbroken_at = start;
      return -1;
    }
    start = end;
  }
  return count;
}

void nxapi_log_uncut_run(int at) {
  NXLOG_E("Invalid param text has %d bytes from byte %d without a space or punctuation to cut it at",
          NXAPI_TEXT_PIECE_BYTES, at);
}

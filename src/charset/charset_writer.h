// The ISCII writer every Unicode source shares: skip set, Hangul syllables,
// the combination of two characters, the reverse table, and the offset
// array that maps each output byte back to the input.
#pragma once

#include "charset_reverse.h"

namespace charset {

// Where one input character lies: its first unit, its last unit and the
// unit after it.
struct SourceSpan {
  int start;
  int last;
  int next;
};

class IsciiWriter {
 public:
  // A null `out` only counts; `offsets` may be null. `furtherAtLast`: a
  // character's second and further bytes map to its last input unit (UTF-8
  // input) instead of its first.
  IsciiWriter(unsigned char* out, int* offsets, bool furtherAtLast)
      : out_(out), offsets_(out != nullptr ? offsets : nullptr), furtherAtLast_(furtherAtLast) {}

  void Put(char32_t code, const SourceSpan& span) {
    if (IsSkipped(code)) {
      MarkNext(span.next);
      return;
    }
    firstOfCharacter_ = length_;
    if (IsHangulSyllable(code)) {
      PutSyllable(code, span);
    } else if (!PutCombined(code, span)) {
      PutSingle(code, span);
    }
    MarkNext(span.next);
  }

  // Input that yields nothing (malformed, or unmapped).
  void Skip(const SourceSpan& span) { MarkNext(span.next); }

  // Terminates the output; the result is the number of bytes written.
  int Finish(int inputLength) {
    if (out_ != nullptr) out_[length_] = 0;
    MarkNext(inputLength);
    return length_;
  }

 private:
  // Step 1: leading consonant, vowel and trailing consonant one by one. The
  // syllable's bytes end any pending combination, since a combination may
  // only replace output that nothing has followed.
  void PutSyllable(char32_t code, const SourceSpan& span) {
    const HangulParts parts = SplitHangul(code);
    const int further = furtherAtLast_ ? span.last : span.start;
    PutEntry(ReverseEntry(parts.lead), span.start, further);
    PutEntry(ReverseEntry(parts.vowel), span.start, further);
    if (parts.trail != 0) PutEntry(ReverseEntry(parts.trail), span.start, further);
  }

  // Step 2: the combination of the remembered character and this one
  // replaces the remembered character's output.
  bool PutCombined(char32_t code, const SourceSpan& span) {
    if (!pending_ || pendingEnd_ != length_) return false;
    const Combined combined = Combine(pendingCode_, code);
    if (combined.length == 0) return false;
    pending_ = false;
    length_ = pendingStart_;
    firstOfCharacter_ = length_;
    const int further = furtherAtLast_ ? span.last : pendingSource_;
    for (int index = 0; index < combined.length; ++index) {
      PutByte(static_cast<unsigned char>(combined.bytes[index]), pendingSource_, further);
    }
    return true;
  }

  // Steps 2 and 3: the character's own entry; remember it when it may
  // combine with the next one.
  void PutSingle(char32_t code, const SourceSpan& span) {
    const int start = length_;
    PutEntry(ReverseEntry(code), span.start, furtherAtLast_ ? span.last : span.start);
    pending_ = StartsCombination(code);
    if (pending_) {
      pendingCode_ = code;
      pendingStart_ = start;
      pendingEnd_ = length_;
      pendingSource_ = span.start;
    }
  }

  void PutEntry(uint32_t entry, int first, int further) {
    if (entry == 0) return;
    if (entry == kSpaceEntry) {
      PutByte(kSpaceByte, first, further);
      return;
    }
    int shift = entry > 0xFFFFFF ? 24 : entry > 0xFFFF ? 16 : entry > 0xFF ? 8 : 0;
    for (; shift >= 0; shift -= 8) PutByte(static_cast<unsigned char>(entry >> shift), first, further);
  }

  void PutByte(unsigned char byte, int first, int further) {
    if (out_ != nullptr) {
      out_[length_] = byte;
      if (offsets_ != nullptr) offsets_[length_] = length_ == firstOfCharacter_ ? first : further;
    }
    ++length_;
  }

  // The position after the output so far maps to the next input unit.
  void MarkNext(int next) {
    if (offsets_ != nullptr) offsets_[length_] = next;
  }

  unsigned char* out_;
  int* offsets_;
  bool furtherAtLast_;
  int length_ = 0;
  int firstOfCharacter_ = 0;
  bool pending_ = false;
  char32_t pendingCode_ = 0;
  int pendingStart_ = 0;
  int pendingEnd_ = 0;
  int pendingSource_ = 0;
};

}  // namespace charset

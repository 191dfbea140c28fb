// Cutting a text into the pieces that are synthesized one at a time (rules
// in espeak_engine.h), and the plain text espeak-ng gets for a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class PieceKind { kSpeech, kPause };

struct TextPiece {
  PieceKind kind = PieceKind::kSpeech;
  size_t begin = 0;  // byte range in the text
  size_t end = 0;
  int32_t pause_ms = 0;        // kPause: the tag's time
  bool ends_sentence = false;  // kSpeech: its last word ends a sentence
  bool ends_clause = false;    // kSpeech: its last word ends in a comma
};

class TextScanner {
 public:
  // split_at_commas: pieces also end after a word ending in ",".
  TextScanner(std::string_view text, bool split_at_commas);

  // The next piece, false at the end of the text.
  bool Next(TextPiece* piece);

 private:
  bool ScanSpeech(TextPiece* piece);

  std::string_view text_;
  bool split_at_commas_;
  size_t cursor_ = 0;
};

// A word of a piece: a byte range of the text.
struct TextWord {
  size_t begin;
  size_t end;
};

struct EspeakDictionary;

// What espeak-ng reads for a speech piece: its bytes with every tag turned
// into blanks, so that the characters keep their places. With a user
// dictionary, a word that has an entry is replaced by its respelling or
// phonemes, every character of which points at the word as written.
struct SpeechText {
  std::string plain;
  std::vector<size_t> char_offsets;  // text offset of each character, then the piece's end
  std::vector<TextWord> words;       // in order, as written in the text
  bool rewritten = false;            // a dictionary entry replaced a word
  bool phonemes = false;             // plain holds phoneme input ([[...]])
};

SpeechText BuildSpeechText(std::string_view text, const TextPiece& piece, const EspeakDictionary* dictionary = nullptr);

// The text offset of espeak-ng's 1-based character position.
size_t OffsetOfCharacter(const SpeechText& speech, int position);

// The word at or after a text offset (the last word when none follows);
// -1 when the piece has no words.
int WordAtOrAfter(const SpeechText& speech, size_t offset);

bool IsBlank(unsigned char byte);

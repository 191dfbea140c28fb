#include "espeak_text.h"

#include <algorithm>
#include <cstdlib>

#include "espeak_engine.h"
#include "espeak_userdict.h"

namespace {

constexpr std::string_view kPauseTag = "<nxml_pause";
constexpr std::string_view kTimeAttribute = "time=";

// One past the tag that starts at `at` (an unclosed tag runs to the end).
size_t TagEnd(std::string_view text, size_t at) {
  const size_t close = text.find('>', at);
  return close == std::string_view::npos ? text.size() : close + 1;
}

// The time of a pause tag in [begin, end), or -1 when it is no pause tag.
int32_t PauseTagTime(std::string_view tag) {
  if (tag.substr(0, kPauseTag.size()) != kPauseTag) return -1;
  const size_t attribute = tag.find(kTimeAttribute);
  if (attribute == std::string_view::npos) return -1;
  size_t at = attribute + kTimeAttribute.size();
  if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) ++at;
  int64_t ms = 0;
  bool digits = false;
  for (; at < tag.size() && tag[at] >= '0' && tag[at] <= '9'; ++at) {
    digits = true;
    ms = std::min<int64_t>(ms * 10 + (tag[at] - '0'), ESPEAK_MAX_PAUSE_TAG_MS);
  }
  return digits ? static_cast<int32_t>(ms) : -1;
}

bool IsClosing(char c) { return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}'; }

// The last byte of a word that is not a closing quote or bracket.
char FinalMark(std::string_view word) {
  size_t end = word.size();
  while (end > 1 && IsClosing(word[end - 1])) --end;
  return end > 0 ? word[end - 1] : '\0';
}

bool EndsSentence(std::string_view word) {
  const char mark = FinalMark(word);
  return mark == '.' || mark == '!' || mark == '?';
}

// Cuts a word longer than a piece at a character boundary.
size_t CutInsideWord(std::string_view text, size_t begin, size_t limit) {
  size_t cut = std::min(limit, text.size());
  while (cut > begin + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

bool IsBlank(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' || byte == '\v';
}

TextScanner::TextScanner(std::string_view text, bool split_at_commas)
    : text_(text), split_at_commas_(split_at_commas) {}

bool TextScanner::Next(TextPiece* piece) {
  if (cursor_ >= text_.size()) return false;
  if (text_[cursor_] == '<') {
    const size_t end = TagEnd(text_, cursor_);
    const int32_t ms = PauseTagTime(text_.substr(cursor_, end - cursor_));
    if (ms >= 0) {
      *piece = TextPiece{PieceKind::kPause, cursor_, end, ms, false, false};
      cursor_ = end;
      return true;
    }
  }
  return ScanSpeech(piece);
}

bool TextScanner::ScanSpeech(TextPiece* piece) {
  *piece = TextPiece{PieceKind::kSpeech, cursor_, cursor_, 0, false, false};
  // Blanks and tags before the first word do not count against the limit.
  size_t limit = std::string_view::npos;
  bool has_word = false;
  size_t at = cursor_;
  while (at < text_.size()) {
    if (text_[at] == '<') {
      const size_t end = TagEnd(text_, at);
      if (PauseTagTime(text_.substr(at, end - at)) >= 0) break;
      at = end;
      continue;
    }
    if (IsBlank(static_cast<unsigned char>(text_[at]))) {
      ++at;
      continue;
    }
    const size_t word_begin = at;
    if (!has_word) limit = word_begin + ESPEAK_MAX_PIECE_BYTES;
    while (at < text_.size() && text_[at] != '<' && !IsBlank(static_cast<unsigned char>(text_[at]))) ++at;
    if (at > limit) {
      // Too long for one piece: end before this word, or cut the word when
      // it alone is too long.
      at = has_word ? word_begin : CutInsideWord(text_, word_begin, limit);
      break;
    }
    has_word = true;
    const std::string_view word = text_.substr(word_begin, at - word_begin);
    if (EndsSentence(word)) {
      piece->ends_sentence = true;
      break;
    }
    if (split_at_commas_ && FinalMark(word) == ',') {
      piece->ends_clause = true;
      break;
    }
  }
  piece->end = at;
  cursor_ = at;
  return true;
}

namespace {

std::string WithoutTags(std::string_view text, const TextPiece& piece) {
  std::string plain(text.substr(piece.begin, piece.end - piece.begin));
  for (size_t at = 0; at < plain.size();) {
    if (plain[at] != '<') {
      ++at;
      continue;
    }
    const size_t close = plain.find('>', at);
    const size_t end = close == std::string::npos ? plain.size() : close + 1;
    std::fill(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(end), ' ');
    at = end;
  }
  return plain;
}

std::vector<TextWord> WordsOf(const std::string& plain, size_t piece_begin) {
  std::vector<TextWord> words;
  for (size_t at = 0; at < plain.size();) {
    if (IsBlank(static_cast<unsigned char>(plain[at]))) {
      ++at;
      continue;
    }
    const size_t begin = at;
    while (at < plain.size() && !IsBlank(static_cast<unsigned char>(plain[at]))) ++at;
    words.push_back(TextWord{piece_begin + begin, piece_begin + at});
  }
  return words;
}

// The bytes espeak-ng reads, each with the text offset it stands for.
struct Spoken {
  std::string bytes;
  std::vector<size_t> origins;
  bool guard_phonemes = false;  // the text holds phoneme input of ours

  void Append(std::string_view more, size_t origin_of_all) {
    bytes.append(more);
    origins.insert(origins.end(), more.size(), origin_of_all);
  }
  void AppendAsWritten(std::string_view more, size_t first_origin) {
    for (size_t i = 0; i < more.size(); ++i) {
      // Text of the caller must not open phoneme input of its own.
      if (guard_phonemes && more[i] == '[' && !bytes.empty() && bytes.back() == '[') Append(" ", first_origin + i);
      Append(more.substr(i, 1), first_origin + i);
    }
  }
};

// Replaces the words with entries; the other bytes stay as they are.
Spoken Rewrite(const std::string& plain, const std::vector<TextWord>& words, size_t piece_begin,
               const EspeakDictionary& dictionary, SpeechText* speech) {
  Spoken spoken;
  spoken.guard_phonemes = dictionary.has_phonemes;
  size_t at = 0;
  for (const TextWord& word : words) {
    const size_t begin = word.begin - piece_begin;
    const size_t end = word.end - piece_begin;
    spoken.AppendAsWritten(std::string_view(plain).substr(at, begin - at), piece_begin + at);
    const std::string_view written = std::string_view(plain).substr(begin, end - begin);
    size_t stem = 0;
    const EspeakDictEntry* entry = espeak_userdict_find(dictionary, written, &stem);
    if (entry == nullptr) {
      spoken.AppendAsWritten(written, word.begin);
    } else {
      // The word is already between blanks (or tags, or the piece's ends);
      // what followed the matched part, punctuation, follows the entry.
      spoken.Append(entry->spoken, word.begin);
      spoken.AppendAsWritten(written.substr(stem), word.begin + stem);
      speech->rewritten = true;
      speech->phonemes = speech->phonemes || entry->phonemes;
    }
    at = end;
  }
  spoken.AppendAsWritten(std::string_view(plain).substr(at), piece_begin + at);
  return spoken;
}

}  // namespace

SpeechText BuildSpeechText(std::string_view text, const TextPiece& piece, const EspeakDictionary* dictionary) {
  SpeechText speech;
  const std::string plain = WithoutTags(text, piece);
  speech.words = WordsOf(plain, piece.begin);
  Spoken spoken;
  if (dictionary != nullptr && !dictionary->entries.empty()) {
    spoken = Rewrite(plain, speech.words, piece.begin, *dictionary, &speech);
  } else {
    spoken.bytes = plain;
    for (size_t at = 0; at < plain.size(); ++at) spoken.origins.push_back(piece.begin + at);
  }
  for (size_t at = 0; at < spoken.bytes.size(); ++at) {
    // Every byte that does not continue a UTF-8 sequence starts a character,
    // as espeak-ng counts them.
    if ((static_cast<unsigned char>(spoken.bytes[at]) & 0xC0) != 0x80)
      speech.char_offsets.push_back(spoken.origins[at]);
  }
  speech.char_offsets.push_back(piece.end);
  speech.plain = std::move(spoken.bytes);
  return speech;
}

size_t OffsetOfCharacter(const SpeechText& speech, int position) {
  const int last = static_cast<int>(speech.char_offsets.size()) - 1;
  return speech.char_offsets[static_cast<size_t>(std::clamp(position - 1, 0, last))];
}

int WordAtOrAfter(const SpeechText& speech, size_t offset) {
  if (speech.words.empty()) return -1;
  for (size_t i = 0; i < speech.words.size(); ++i) {
    if (offset < speech.words[i].end) return static_cast<int>(i);
  }
  return static_cast<int>(speech.words.size()) - 1;
}

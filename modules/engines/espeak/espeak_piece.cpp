#include "espeak_piece.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "espeak_engine.h"
#include "espeak_phoneme_codes.h"

namespace {

bool IsSentenceMark(unsigned char byte) { return byte == '.' || byte == '!' || byte == '?'; }

bool IsAsciiAlnum(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Code points of the Latin, Greek and Cyrillic blocks, whose punctuation
// espeak-ng never takes for the end of a sentence (unlike the CJK, Indic or
// Arabic full stops, and the Greek question mark and ano teleia).
bool IsQuietCodePoint(char32_t code) {
  if (code >= 0xA0 && code <= 0x24F) return true;
  if (code >= 0x370 && code <= 0x3FF) return code != 0x37E && code != 0x387;
  return code >= 0x400 && code <= 0x4FF;
}

// Decodes the UTF-8 sequence at *at and advances past it; a malformed byte
// comes back as itself (and is not quiet).
char32_t NextCodePoint(std::string_view text, size_t* at) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length <= 1 || *at + static_cast<size_t>(length) > text.size()) {
    ++*at;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[*at + i]) & 0x3F);
  *at += static_cast<size_t>(length);
  return code;
}

bool IsLetterOrDigit(char32_t code) {
  return code < 0x80 ? IsAsciiAlnum(static_cast<unsigned char>(code)) : code >= 0xC0;
}

// Whether espeak-ng reads the piece as one sentence whose last word is the
// piece's last word: no sentence mark before the last letter or digit of
// the piece, no paragraph break, no script whose punctuation ends
// sentences, and a letter or digit in every word (espeak-ng gives a word of
// bare punctuation no event of its own, or the next word's, so the last
// entry's word could be another).
bool IsOneSentence(const SpeechText& speech, size_t piece_begin) {
  if (speech.words.empty()) return false;
  const std::string_view plain(speech.plain);
  size_t word = 0;
  bool word_has_letter = false;
  size_t last_letter_end = 0;
  int newlines = 0;
  for (size_t at = 0; at < plain.size();) {
    const size_t begin = at;
    const char32_t code = NextCodePoint(plain, &at);
    if (code == '\n' && ++newlines > 1) return false;
    if (code >= 0x80 && !IsQuietCodePoint(code)) return false;
    while (word < speech.words.size() && piece_begin + begin >= speech.words[word].end) {
      if (!word_has_letter) return false;
      ++word;
      word_has_letter = false;
    }
    if (IsLetterOrDigit(code)) {
      word_has_letter = true;
      last_letter_end = at;
    }
  }
  if (word < speech.words.size() && !word_has_letter) return false;
  for (size_t at = 0; at < last_letter_end; ++at) {
    if (IsSentenceMark(static_cast<unsigned char>(plain[at]))) return false;
  }
  return true;
}

}  // namespace

// A piece with dictionary entries no longer lines up byte for byte with the
// text, which the one-sentence test reads: it goes out whole.
PieceReader::PieceReader(std::string_view text, const TextPiece& piece, bool stream_entries,
                         const EspeakDictionary* dictionary)
    : speech_(BuildSpeechText(text, piece, dictionary)),
      ends_sentence_(piece.ends_sentence),
      stream_entries_(stream_entries && !speech_.rewritten && IsOneSentence(speech_, piece.begin)) {}

int PieceReader::Start(NXESPEAK_CHANNEL* channel, const PieceVoice& voice, bool ahead) {
  if (speech_.words.empty()) {
    ended_ = true;
    return 0;
  }
  const auto submit = ahead ? nxespeak_channel_submit_ahead : nxespeak_channel_submit;
  NXESPEAK_PROSODY prosody = voice.prosody;
  prosody.phonemes = speech_.phonemes ? 1 : 0;
  const int result = submit(channel, voice.name.c_str(), &prosody, speech_.plain.c_str(), ends_sentence_ ? 1 : 0);
  if (result == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
  return result < 0 ? ESPEAK_ERR_SYNTHESIS : 0;
}

int PieceReader::Read(NXESPEAK_CHANNEL* channel, int64_t wanted, const std::atomic<bool>& stop) {
  if (ended_) return 0;
  if (stop.load()) nxespeak_channel_abandon(channel);
  // One sample more than wanted, as the last one is held back; a piece
  // that keeps its audio until its end has nothing to release before.
  const int64_t missing = wanted + 1 - (produced_ - released_);
  const int min_samples = stream_entries_ ? static_cast<int>(std::clamp<int64_t>(missing, 1, INT32_MAX)) : INT32_MAX;
  const NXESPEAK_SINK sink{this, OnAudio, OnEvent};
  const int result = nxespeak_channel_read(channel, min_samples, &sink);
  if (result == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
  if (result < 0) return ESPEAK_ERR_SYNTHESIS;
  if (result != NXESPEAK_MORE) {
    ended_ = true;
    stopped_ = result == NXESPEAK_STOPPED;
  }
  Seal();
  return 0;
}

int PieceReader::OnAudio(void* context, const short* samples, int count) {
  auto* reader = static_cast<PieceReader*>(context);
  reader->unreleased_.insert(reader->unreleased_.end(), samples, samples + count);
  reader->produced_ += count;
  return 0;
}

void PieceReader::OnEvent(void* context, const espeak_EVENT* event) {
  auto* reader = static_cast<PieceReader*>(context);
  int64_t sample = std::max(0, event->sample);
  if (event->type == espeakEVENT_WORD || event->type == espeakEVENT_SENTENCE) {
    const int word = WordAtOrAfter(reader->speech_, OffsetOfCharacter(reader->speech_, event->text_position));
    if (word < 0) return;
    if (event->type == espeakEVENT_SENTENCE) {
      reader->sentence_words_.push_back(word);
    } else if (reader->words_.empty() || word > reader->words_.back().word) {
      // Several events in one word ("123" read as three words) make one
      // entry; an event pointing back is espeak-ng's guess and is dropped.
      // A word cannot start inside audio already handed out: its entry's
      // last sample would have gone out unreported.
      if (reader->released_ > reader->entry_start_) sample = std::max(sample, reader->released_ + 1);
      reader->words_.push_back(WordStart{word, sample});
    }
  } else if (event->type == espeakEVENT_PHONEME) {
    PhonemeMark mark{sample, {}};
    std::memcpy(mark.name, event->id.string, sizeof mark.name);
    reader->phonemes_.push_back(mark);
  }
}

int64_t PieceReader::Releasable() const {
  if (ended_) return produced_;
  if (!stream_entries_) return released_;
  // The last sample so far may still end the open entry, when the next
  // word's event comes with the next block.
  return std::max(released_, produced_ - 1);
}

void PieceReader::Release(int64_t upto, std::vector<int16_t>* out) {
  const int64_t count = std::min(upto, Releasable()) - released_;
  if (count <= 0) return;
  out->insert(out->end(), unreleased_.begin(), unreleased_.begin() + count);
  unreleased_.erase(unreleased_.begin(), unreleased_.begin() + count);
  released_ += count;
}

void PieceReader::TakeSealed(int64_t base, std::deque<SyncEntry>* out) {
  for (SyncEntry& entry : sealed_) {
    entry.end_sample += base;
    out->push_back(std::move(entry));
  }
  sealed_.clear();
}

bool PieceReader::FirstWordStart(int32_t* start) const {
  if (!words_.empty()) {
    *start = static_cast<int32_t>(speech_.words[static_cast<size_t>(words_.front().word)].begin);
    return true;
  }
  if (!ended_ || produced_ == 0) return false;
  *start = static_cast<int32_t>(speech_.words.front().begin);
  return true;
}

void PieceReader::Seal() {
  if (ended_ && produced_ == 0) return;  // nothing was said: no entries
  if (ended_ && words_.empty()) {
    SealWholePiece();
    return;
  }
  while (SealNext()) {
  }
  if (!ended_ || stream_entries_) return;
  PlaceSentences();
  sealed_.insert(sealed_.end(), std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
}

// Each word runs to the next word's start, the last one to the end of the
// piece; the audio before the first word belongs to it. An entry is sealed
// once its end is known and its audio has arrived.
bool PieceReader::SealNext() {
  if (next_word_ >= words_.size()) return false;
  const bool last = next_word_ + 1 == words_.size();
  if (last && !ended_) return false;
  int64_t end = last ? produced_ : std::max(words_[next_word_ + 1].sample, entry_start_);
  if (ended_) end = std::min(end, produced_);
  if (end > produced_) return false;
  const TextWord& word = speech_.words[static_cast<size_t>(words_[next_word_].word)];
  SyncEntry entry;
  entry.end_sample = end;
  entry.samples = static_cast<int32_t>(end - entry_start_);
  entry.word_start = static_cast<int32_t>(word.begin);
  entry.word_end = static_cast<int32_t>(word.end);
  PlacePhonemes(&entry, entry_start_);
  entry_start_ = end;
  ++next_word_;
  if (stream_entries_) {
    entry.sentence_start = static_cast<int32_t>(speech_.words[static_cast<size_t>(words_.front().word)].begin);
    entry.sentence_end = static_cast<int32_t>(speech_.words.back().end);
    sealed_.push_back(std::move(entry));
  } else {
    held_.push_back(std::move(entry));
  }
  return true;
}

// Audio without any word event (espeak-ng said something all the same):
// one entry for all the piece's words.
void PieceReader::SealWholePiece() {
  SyncEntry entry;
  entry.end_sample = produced_;
  entry.samples = static_cast<int32_t>(produced_);
  entry.word_start = entry.sentence_start = static_cast<int32_t>(speech_.words.front().begin);
  entry.word_end = entry.sentence_end = static_cast<int32_t>(speech_.words.back().end);
  sealed_.push_back(std::move(entry));
}

// Phoneme items: the phonemes before the entry's end (all that are left for
// the piece's last entry), each running to the next one of the entry (the
// first from the entry's start, the last to its end), so they add up to the
// entry. Later phonemes arrive with later blocks, past the end.
void PieceReader::PlacePhonemes(SyncEntry* entry, int64_t start) {
  const bool last_entry = ended_ && next_word_ + 1 == words_.size();
  const int64_t end = entry->end_sample;
  std::vector<PhonemeMark> taken;
  while (!phonemes_.empty() && (last_entry || phonemes_.front().sample < end)) {
    taken.push_back(phonemes_.front());
    phonemes_.pop_front();
  }
  for (size_t i = 0; i < taken.size(); ++i) {
    if (entry->phonemes.size() >= NXAPI_MAX_PHONEMES_PER_WORD) continue;
    const int64_t begin = entry->phonemes.empty() ? start : std::clamp(taken[i].sample, start, end);
    const bool next_in_entry = i + 1 < taken.size() && taken[i + 1].sample < end;
    const bool last_room = entry->phonemes.size() + 1 == NXAPI_MAX_PHONEMES_PER_WORD;
    const int64_t item_end = next_in_entry && !last_room ? std::clamp(taken[i + 1].sample, begin, end) : end;
    entry->phonemes.push_back(PhonemeItemOf(taken[i].name, static_cast<int32_t>(item_end - begin)));
  }
}

// Sentence ranges of a piece kept whole: from espeak-ng's sentence starts.
void PieceReader::PlaceSentences() {
  std::vector<int> starts = sentence_words_;
  std::sort(starts.begin(), starts.end());
  auto sentence_of = [&](size_t entry) {
    return std::upper_bound(starts.begin(), starts.end(), words_[entry].word) - starts.begin();
  };
  size_t first = 0;
  while (first < held_.size()) {
    const auto id = sentence_of(first);
    size_t last = first;
    while (last + 1 < held_.size() && sentence_of(last + 1) == id) ++last;
    for (size_t i = first; i <= last; ++i) {
      held_[i].sentence_start = held_[first].word_start;
      held_[i].sentence_end = held_[last].word_end;
    }
    first = last + 1;
  }
}

#include "espeak_piece.h"

#include <algorithm>
#include <cstring>

#include "espeak_engine.h"
#include "espeak_phoneme_codes.h"

namespace {

// The events of one synthesis that the entries are built from.
struct WordStart {
  int word;  // index in SpeechText::words
  int64_t sample;
};

struct PhonemeMark {
  int64_t sample;
  char name[8];
};

struct Collector {
  const SpeechText* speech;
  const std::atomic<bool>* stop;
  std::vector<int16_t>* samples;
  std::vector<WordStart> words;
  std::vector<int> sentence_words;  // first word of each sentence
  std::vector<PhonemeMark> phonemes;
};

int OnAudio(void* context, const short* samples, int count) {
  auto* collector = static_cast<Collector*>(context);
  collector->samples->insert(collector->samples->end(), samples, samples + count);
  return collector->stop->load() ? 1 : 0;
}

void OnEvent(void* context, const espeak_EVENT* event) {
  auto* collector = static_cast<Collector*>(context);
  const int64_t sample = std::max(0, event->sample);
  if (event->type == espeakEVENT_WORD || event->type == espeakEVENT_SENTENCE) {
    const int word = WordAtOrAfter(*collector->speech, OffsetOfCharacter(*collector->speech, event->text_position));
    if (word < 0) return;
    if (event->type == espeakEVENT_SENTENCE) {
      collector->sentence_words.push_back(word);
    } else if (collector->words.empty() || word > collector->words.back().word) {
      // Several events in one word ("123" read as three words) make one
      // entry; an event pointing back is espeak-ng's guess and is dropped.
      collector->words.push_back(WordStart{word, sample});
    }
  } else if (event->type == espeakEVENT_PHONEME) {
    PhonemeMark mark{sample, {}};
    std::memcpy(mark.name, event->id.string, sizeof mark.name);
    collector->phonemes.push_back(mark);
  }
}

// The entries' samples: each word runs to the next word's start; the audio
// before the first word belongs to it.
void PlaceWords(const Collector& collector, int64_t total, std::vector<SyncEntry>* entries) {
  const auto& words = collector.speech->words;
  int64_t start = 0;
  for (size_t i = 0; i < collector.words.size(); ++i) {
    const int64_t next = i + 1 < collector.words.size() ? std::clamp(collector.words[i + 1].sample, start, total) : total;
    const TextWord& word = words[static_cast<size_t>(collector.words[i].word)];
    SyncEntry entry;
    entry.end_sample = next;
    entry.samples = static_cast<int32_t>(next - start);
    entry.word_start = static_cast<int32_t>(word.begin);
    entry.word_end = static_cast<int32_t>(word.end);
    entries->push_back(std::move(entry));
    start = next;
  }
}

// Sentence ranges: from espeak-ng's sentence starts within the piece.
void PlaceSentences(const Collector& collector, std::vector<SyncEntry>* entries) {
  std::vector<int> starts = collector.sentence_words;
  std::sort(starts.begin(), starts.end());
  auto sentence_of = [&](int word) {
    return std::upper_bound(starts.begin(), starts.end(), word) - starts.begin();
  };
  size_t first = 0;
  while (first < entries->size()) {
    const auto id = sentence_of(collector.words[first].word);
    size_t last = first;
    while (last + 1 < entries->size() && sentence_of(collector.words[last + 1].word) == id) ++last;
    for (size_t i = first; i <= last; ++i) {
      (*entries)[i].sentence_start = (*entries)[first].word_start;
      (*entries)[i].sentence_end = (*entries)[last].word_end;
    }
    first = last + 1;
  }
}

// Phoneme items: each runs to the next phoneme of its entry (the first from
// the entry's start, the last to its end), so they add up to the entry.
void PlacePhonemes(const Collector& collector, std::vector<SyncEntry>* entries) {
  size_t entry = 0;
  int64_t entry_start = 0;
  for (size_t i = 0; i < collector.phonemes.size(); ++i) {
    const int64_t sample = collector.phonemes[i].sample;
    while (entry + 1 < entries->size() && sample >= (*entries)[entry].end_sample) {
      entry_start = (*entries)[entry].end_sample;
      ++entry;
    }
    SyncEntry& target = (*entries)[entry];
    const bool next_in_entry = i + 1 < collector.phonemes.size() && collector.phonemes[i + 1].sample < target.end_sample;
    if (target.phonemes.size() >= NXAPI_MAX_PHONEMES_PER_WORD) continue;
    const int64_t begin = target.phonemes.empty() ? entry_start : std::clamp(sample, entry_start, target.end_sample);
    const bool last_room = target.phonemes.size() + 1 == NXAPI_MAX_PHONEMES_PER_WORD;
    const int64_t end = next_in_entry && !last_room
                            ? std::clamp(collector.phonemes[i + 1].sample, begin, target.end_sample)
                            : target.end_sample;
    target.phonemes.push_back(PhonemeItemOf(collector.phonemes[i].name, static_cast<int32_t>(end - begin)));
  }
}

// Audio without any word event (espeak-ng said something all the same):
// one entry for all the piece's words.
void PlaceWholePiece(const SpeechText& speech, const TextPiece& piece, int64_t total, std::vector<SyncEntry>* entries) {
  SyncEntry entry;
  entry.end_sample = total;
  entry.samples = static_cast<int32_t>(total);
  entry.word_start = static_cast<int32_t>(speech.words.empty() ? piece.begin : speech.words.front().begin);
  entry.word_end = static_cast<int32_t>(speech.words.empty() ? piece.end : speech.words.back().end);
  entry.sentence_start = entry.word_start;
  entry.sentence_end = entry.word_end;
  entries->push_back(std::move(entry));
}

}  // namespace

int SynthesizePiece(std::string_view text, const TextPiece& piece, const PieceVoice& voice,
                    const std::atomic<bool>& stop, PieceAudio* out) {
  const SpeechText speech = BuildSpeechText(text, piece);
  *out = PieceAudio{};
  if (speech.words.empty()) return 0;
  Collector collector{&speech, &stop, &out->samples, {}, {}, {}};
  const NXESPEAK_SINK sink{&collector, OnAudio, OnEvent};
  const int result = nxespeak_synthesize(voice.name.c_str(), &voice.prosody, speech.plain.c_str(),
                                         piece.ends_sentence ? 1 : 0, &sink);
  if (result == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
  if (result < 0) return ESPEAK_ERR_SYNTHESIS;
  out->stopped = result == NXESPEAK_STOPPED;
  const auto total = static_cast<int64_t>(out->samples.size());
  if (total == 0) return 0;
  if (collector.words.empty()) {
    PlaceWholePiece(speech, piece, total, &out->entries);
    return 0;
  }
  PlaceWords(collector, total, &out->entries);
  PlaceSentences(collector, &out->entries);
  PlacePhonemes(collector, &out->entries);
  return 0;
}

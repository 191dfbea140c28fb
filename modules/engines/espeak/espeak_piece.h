// One speech piece read from libnxespeak's worker while espeak-ng
// synthesizes it: its audio and its word-timing entries, positions relative
// to the piece's first sample.
//
// An entry may be handed out once its last sample is known, which is when
// the next word's event arrives (or the piece ends). Its sentence range must
// be known by then as well, but espeak-ng reports where a sentence ends only
// when the next one starts. A piece whose text cannot hold a sentence break
// before its last word is one sentence from its first spoken word to its
// last word, so its entries go out as they complete; any other piece keeps
// its entries, and the audio they cover, until espeak-ng has finished it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "espeak_entry.h"
#include "espeak_host.h"
#include "espeak_text.h"

struct PieceVoice {
  std::string name;  // the espeak-ng voice
  NXESPEAK_PROSODY prosody;
};

class PieceReader {
 public:
  // stream_entries false keeps every entry until the piece has ended.
  // dictionary: the user dictionary the text is spoken with, or null.
  PieceReader(std::string_view text, const TextPiece& piece, bool stream_entries,
              const EspeakDictionary* dictionary = nullptr);
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Submits the piece on the channel (a piece without words ends at once);
  // ahead: as the next piece of a text whose current piece is still being
  // read. 0, or an ESPEAK_ERR_* code.
  int Start(NXESPEAK_CHANNEL* channel, const PieceVoice& voice, bool ahead);

  // Reads what espeak-ng has produced, waiting until wanted more samples
  // could be released (or the piece ends); stop, once raised, abandons the
  // synthesis. 0, or an ESPEAK_ERR_* code.
  int Read(NXESPEAK_CHANNEL* channel, int64_t wanted, const std::atomic<bool>& stop);

  bool ended() const { return ended_; }
  bool stopped() const { return stopped_; }  // the audio was cut short
  int64_t produced() const { return produced_; }

  // Samples from the piece's start that may be handed out: every entry
  // ending within them is among the sealed ones.
  int64_t Releasable() const;
  // Appends the samples up to upto (at most Releasable()) not yet released.
  void Release(int64_t upto, std::vector<int16_t>* out);
  // Moves the entries sealed since the last call to out, end_sample shifted
  // by base.
  void TakeSealed(int64_t base, std::deque<SyncEntry>* out);

  // The start of the piece's first entry's word range, once known (the
  // first pause of a text is placed at it); false until then.
  bool FirstWordStart(int32_t* start) const;

 private:
  struct WordStart {
    int word;  // index in speech_.words
    int64_t sample;
  };
  struct PhonemeMark {
    int64_t sample;
    char name[8];
  };

  static int OnAudio(void* context, const short* samples, int count);
  static void OnEvent(void* context, const espeak_EVENT* event);
  void Seal();
  bool SealNext();
  void SealWholePiece();
  void PlacePhonemes(SyncEntry* entry, int64_t start);
  void PlaceSentences();

  const SpeechText speech_;
  const bool ends_sentence_;
  const bool stream_entries_;
  std::vector<int16_t> unreleased_;  // samples from released_ to produced_
  int64_t released_ = 0;
  int64_t produced_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
  std::vector<WordStart> words_;
  std::vector<int> sentence_words_;   // first word of each sentence
  std::deque<PhonemeMark> phonemes_;  // not yet placed in an entry
  size_t next_word_ = 0;              // words_[next_word_] is the next entry to seal
  int64_t entry_start_ = 0;           // where that entry starts
  std::vector<SyncEntry> sealed_;     // sealed, not yet taken
  std::vector<SyncEntry> held_;       // sealed while sentences are unknown
};

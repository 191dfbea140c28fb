// One text being spoken on a thread slot: the pieces still to come, the
// piece being read now, the audio ready to go out, and the entries not yet
// reported. Audio goes out as espeak-ng produces it; at most one piece's
// audio is held at a time.
//
// The next speech piece is submitted as soon as the current one starts, on
// the second channel of its pair, so that espeak-ng goes on with it while
// the current piece is still being read instead of waiting for the reader
// to come back for it. The two channels take turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "espeak_entry.h"
#include "espeak_host.h"
#include "espeak_piece.h"
#include "espeak_text.h"
#include "espeak_userdict.h"

// Everything a text is spoken with, fixed when it starts.
struct StreamSettings {
  PieceVoice voice;
  int32_t pause_ms = 0;        // after each sentence
  int32_t comma_pause_ms = 0;  // after each piece ending in a comma
  int32_t first_pause_ms = 0;  // before the first word
  int32_t last_pause_ms = 0;   // after the last word
  bool stream_entries = true;  // false: every piece goes out only once synthesized whole
  std::shared_ptr<const EspeakDictionary> dictionary;  // the user dictionary, if any
};

// What one frame delivered.
struct FrameOutput {
  int32_t samples = 0;
  std::vector<SyncEntry> entries;  // completed in this frame, in order
};

// Owns a channel of libnxespeak.
class HostChannel {
 public:
  HostChannel() : channel_(nxespeak_channel_open()) {}
  ~HostChannel() { nxespeak_channel_close(channel_); }
  HostChannel(const HostChannel&) = delete;
  HostChannel& operator=(const HostChannel&) = delete;

  NXESPEAK_CHANNEL* get() const { return channel_; }

 private:
  NXESPEAK_CHANNEL* const channel_;  // null when memory ran out
};

// The two channels a stream's pieces take turns on. Whoever may have to
// stop the stream while a frame call waits on one of them (a state-2 call
// from another thread) owns them, and abandons both.
struct ChannelPair {
  HostChannel first;
  HostChannel second;  // null: no piece is submitted ahead
};

class SpeechStream {
 public:
  // The pieces are synthesized on the channels, which outlive the stream.
  SpeechStream(std::string text, StreamSettings settings, const ChannelPair& channels);
  ~SpeechStream();
  SpeechStream(const SpeechStream&) = delete;
  SpeechStream& operator=(const SpeechStream&) = delete;

  // Fills out (room for capacity samples) with the next frame. Returns
  // NX_FRAME_MORE, NX_FRAME_LAST or an ESPEAK_ERR_* code; stop cuts a
  // running synthesis short and ends the text.
  int Frame(int16_t* out, int32_t capacity, const std::atomic<bool>& stop, FrameOutput* output);

  // Entries reported by earlier frames.
  int32_t entries_reported() const { return entries_reported_; }

 private:
  int ProduceMore(int64_t wanted, const std::atomic<bool>& stop);
  bool NextPiece(TextPiece* piece);
  int StartPiece(const TextPiece& piece);
  void SubmitAhead();
  void DropAhead();
  int ReadPiece(int64_t wanted, const std::atomic<bool>& stop);
  void TakeFromPiece();
  void FinishPiece();
  void EndText(const std::atomic<bool>& stop);
  void AddSilenceEntry(int32_t ms, int32_t range_begin, int32_t range_end);
  void AppendSilenceToLastEntry(int32_t ms);
  void CompactPending();
  int64_t EntryLimit(int64_t frame_end) const;
  int64_t Wanted(int64_t frame_need) const;

  const std::string text_;
  TextScanner scanner_;  // reads text_
  const StreamSettings settings_;
  NXESPEAK_CHANNEL* reading_channel_;  // carries piece_
  NXESPEAK_CHANNEL* spare_channel_;    // carries ahead_, if any

  // The piece after the current one, taken from the scanner already, and
  // when it is speech, its synthesis submitted on spare_channel_.
  std::optional<TextPiece> peeked_;
  std::unique_ptr<PieceReader> ahead_;

  // The piece being synthesized, and how its audio joins the stream.
  std::unique_ptr<PieceReader> piece_;
  bool piece_ends_sentence_ = false;
  bool piece_ends_clause_ = false;
  bool first_pause_due_ = false;  // before this piece's audio
  bool piece_placed_ = false;     // piece_base_ is set
  int64_t piece_base_ = 0;        // stream position of the piece's first sample
  size_t piece_entries_ = 0;

  std::vector<int16_t> pending_;  // ready to go out, from pending_read_ on
  size_t pending_read_ = 0;
  std::deque<SyncEntry> entries_;  // end_sample in stream positions
  int64_t produced_ = 0;           // stream position just past pending_
  int64_t delivered_ = 0;
  int32_t entries_reported_ = 0;
  bool text_done_ = false;
  bool spoke_word_ = false;
  int32_t last_word_end_ = 0;
};

// One text being spoken on a thread slot: the pieces still to come, the
// audio of the current piece not yet delivered, and the entries not yet
// reported. At most one piece's audio is held at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "espeak_entry.h"
#include "espeak_piece.h"
#include "espeak_text.h"

// Everything a text is spoken with, fixed when it starts.
struct StreamSettings {
  PieceVoice voice;
  int32_t pause_ms = 0;        // after each sentence
  int32_t comma_pause_ms = 0;  // after each piece ending in a comma
  int32_t first_pause_ms = 0;  // before the first word
  int32_t last_pause_ms = 0;   // after the last word
};

// What one frame delivered.
struct FrameOutput {
  int32_t samples = 0;
  std::vector<SyncEntry> entries;  // completed in this frame, in order
};

class SpeechStream {
 public:
  SpeechStream(std::string text, StreamSettings settings);
  SpeechStream(const SpeechStream&) = delete;
  SpeechStream& operator=(const SpeechStream&) = delete;

  // Fills out (room for capacity samples) with the next frame. Returns
  // NX_FRAME_MORE, NX_FRAME_LAST or an ESPEAK_ERR_* code; stop cuts a
  // running synthesis short and ends the text.
  int Frame(int16_t* out, int32_t capacity, const std::atomic<bool>& stop, FrameOutput* output);

  // Entries reported by earlier frames.
  int32_t entries_reported() const { return entries_reported_; }

 private:
  int ProduceMore(const std::atomic<bool>& stop);
  int ProducePiece(const TextPiece& piece, const std::atomic<bool>& stop);
  void AddSilenceEntry(int32_t ms, int32_t range_begin, int32_t range_end);
  void AppendSilenceToLastEntry(int32_t ms);
  int64_t EntryLimit(int64_t frame_end) const;

  const std::string text_;
  TextScanner scanner_;  // reads text_
  const StreamSettings settings_;
  std::vector<int16_t> pending_;
  size_t pending_read_ = 0;
  std::deque<SyncEntry> entries_;  // end_sample in stream positions
  int64_t produced_ = 0;
  int64_t delivered_ = 0;
  int32_t entries_reported_ = 0;
  bool text_done_ = false;
  bool spoke_word_ = false;
  int32_t last_word_end_ = 0;
};

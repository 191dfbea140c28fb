#include "espeak_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/nx_engine.h"
#include "espeak_engine.h"

namespace {

int32_t MsToSamples(int32_t ms) { return static_cast<int32_t>(static_cast<int64_t>(ms) * ESPEAK_RATE / 1000); }

}  // namespace

SpeechStream::SpeechStream(std::string text, StreamSettings settings)
    : text_(std::move(text)), scanner_(text_, settings.comma_pause_ms > 0), settings_(std::move(settings)) {}

void SpeechStream::AddSilenceEntry(int32_t ms, int32_t range_begin, int32_t range_end) {
  const int32_t samples = MsToSamples(ms);
  if (samples <= 0) return;
  pending_.insert(pending_.end(), static_cast<size_t>(samples), 0);
  produced_ += samples;
  SyncEntry entry;
  entry.end_sample = produced_;
  entry.samples = samples;
  entry.word_start = entry.sentence_start = range_begin;
  entry.word_end = entry.sentence_end = range_end;
  entries_.push_back(std::move(entry));
}

void SpeechStream::AppendSilenceToLastEntry(int32_t ms) {
  const int32_t samples = MsToSamples(ms);
  if (samples <= 0 || entries_.empty()) return;
  pending_.insert(pending_.end(), static_cast<size_t>(samples), 0);
  produced_ += samples;
  entries_.back().samples += samples;
  entries_.back().end_sample = produced_;
  if (!entries_.back().phonemes.empty()) entries_.back().phonemes.back().nSamples += samples;
}

int SpeechStream::ProducePiece(const TextPiece& piece, const std::atomic<bool>& stop) {
  if (piece.kind == PieceKind::kPause) {
    AddSilenceEntry(piece.pause_ms, static_cast<int32_t>(piece.begin), static_cast<int32_t>(piece.end));
    return 0;
  }
  PieceAudio audio;
  const int result = SynthesizePiece(text_, piece, settings_.voice, stop, &audio);
  if (result < 0) return result;
  if (audio.entries.empty()) return 0;
  if (!spoke_word_ && settings_.first_pause_ms > 0) {
    const int32_t first = audio.entries.front().word_start;
    AddSilenceEntry(settings_.first_pause_ms, first, first);
  }
  const int64_t base = produced_;
  pending_.insert(pending_.end(), audio.samples.begin(), audio.samples.end());
  produced_ += static_cast<int64_t>(audio.samples.size());
  for (SyncEntry& entry : audio.entries) {
    entry.end_sample += base;
    entries_.push_back(std::move(entry));
  }
  spoke_word_ = true;
  last_word_end_ = entries_.back().word_end;
  if (audio.stopped) return 0;
  if (piece.ends_sentence) AppendSilenceToLastEntry(settings_.pause_ms);
  if (piece.ends_clause) AppendSilenceToLastEntry(settings_.comma_pause_ms);
  return 0;
}

// Synthesizes pieces until there is audio or an entry to hand out, or the
// text is done.
int SpeechStream::ProduceMore(const std::atomic<bool>& stop) {
  TextPiece piece;
  const size_t entries_before = entries_.size();
  while (pending_read_ == pending_.size() && entries_.size() == entries_before) {
    if (stop.load() || !scanner_.Next(&piece)) {
      text_done_ = true;
      if (spoke_word_ && !stop.load()) AddSilenceEntry(settings_.last_pause_ms, last_word_end_, last_word_end_);
      return 0;
    }
    const int result = ProducePiece(piece, stop);
    if (result < 0) return result;
  }
  return 0;
}

// A frame ends early right after the last sample of the
// ESPEAK_FRAME_MAX_ENTRIES-th entry it would complete, so that the old
// sync form can always hold a frame's words.
int64_t SpeechStream::EntryLimit(int64_t frame_end) const {
  if (entries_.size() < ESPEAK_FRAME_MAX_ENTRIES) return frame_end;
  return std::min(frame_end, entries_[ESPEAK_FRAME_MAX_ENTRIES - 1].end_sample);
}

int SpeechStream::Frame(int16_t* out, int32_t capacity, const std::atomic<bool>& stop, FrameOutput* output) {
  *output = FrameOutput{};
  while (output->samples < capacity) {
    if (pending_read_ == pending_.size()) {
      pending_.clear();
      pending_read_ = 0;
      if (text_done_) break;
      const int result = ProduceMore(stop);
      if (result < 0) return result;
      continue;
    }
    const int64_t limit = EntryLimit(delivered_ + (capacity - output->samples));
    const int64_t available = static_cast<int64_t>(pending_.size() - pending_read_);
    const int64_t take = std::min(limit - delivered_, available);
    if (take <= 0) break;
    std::memcpy(out + output->samples, pending_.data() + pending_read_, static_cast<size_t>(take) * sizeof(int16_t));
    pending_read_ += static_cast<size_t>(take);
    delivered_ += take;
    output->samples += static_cast<int32_t>(take);
  }
  while (!entries_.empty() && entries_.front().end_sample <= delivered_ &&
         output->entries.size() < ESPEAK_FRAME_MAX_ENTRIES) {
    output->entries.push_back(std::move(entries_.front()));
    entries_.pop_front();
  }
  entries_reported_ += static_cast<int32_t>(output->entries.size());
  const bool finished = text_done_ && pending_read_ == pending_.size() && entries_.empty();
  return finished ? NX_FRAME_LAST : NX_FRAME_MORE;
}

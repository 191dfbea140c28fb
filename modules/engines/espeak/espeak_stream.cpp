#include "espeak_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/nx_engine.h"
#include "espeak_engine.h"

namespace {

// Once a text is sounding, espeak-ng is far ahead of the listener: the
// stream asks for more at a time. Every wake-up of the reading thread costs
// the worker, which is what bounds throughput, a call into the kernel (on a
// virtual machine, an exit to the hypervisor): at four frames a time the
// wake-ups cost the worker about 2 % of a long text. A frame still short
// waits for four frames, not for the little it lacks: reading in small steps
// made the first frame later, one wake-up after another.
constexpr int64_t kFirstBatchSamples = 4 * ESPEAK_FRAME_SAMPLES;
constexpr int64_t kBatchSamples = 16 * ESPEAK_FRAME_SAMPLES;

int32_t MsToSamples(int32_t ms) { return static_cast<int32_t>(static_cast<int64_t>(ms) * ESPEAK_RATE / 1000); }

}  // namespace

SpeechStream::SpeechStream(std::string text, StreamSettings settings, const ChannelPair& channels)
    : text_(std::move(text)),
      scanner_(text_, settings.comma_pause_ms > 0),
      settings_(std::move(settings)),
      reading_channel_(channels.first.get()),
      spare_channel_(channels.second.get()) {}

SpeechStream::~SpeechStream() {
  // The worker need not finish a piece nobody will read.
  if (piece_ && !piece_->ended()) nxespeak_channel_abandon(reading_channel_);
  DropAhead();
}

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

bool SpeechStream::NextPiece(TextPiece* piece) {
  if (!peeked_) return scanner_.Next(piece);
  *piece = *peeked_;
  peeked_.reset();
  return true;
}

// `piece` is the one peeked_ held when ahead_ was submitted for it.
int SpeechStream::StartPiece(const TextPiece& piece) {
  if (piece.kind == PieceKind::kPause) {
    AddSilenceEntry(piece.pause_ms, static_cast<int32_t>(piece.begin), static_cast<int32_t>(piece.end));
    SubmitAhead();
    return 0;
  }
  piece_ends_sentence_ = piece.ends_sentence;
  piece_ends_clause_ = piece.ends_clause;
  first_pause_due_ = !spoke_word_ && settings_.first_pause_ms > 0;
  piece_placed_ = false;
  piece_entries_ = 0;
  if (ahead_) {
    piece_ = std::move(ahead_);
    std::swap(reading_channel_, spare_channel_);
  } else {
    piece_ = std::make_unique<PieceReader>(text_, piece, settings_.stream_entries, settings_.dictionary.get());
    const int started = piece_->Start(reading_channel_, settings_.voice, false);
    if (started < 0) {
      piece_.reset();
      return started;
    }
  }
  SubmitAhead();
  if (piece_->ended()) FinishPiece();
  return 0;
}

// A piece that cannot be submitted ahead is submitted again when its turn
// comes, and reports its failure then.
void SpeechStream::SubmitAhead() {
  if (spare_channel_ == nullptr || peeked_) return;
  TextPiece next;
  if (!scanner_.Next(&next)) return;
  peeked_ = next;
  if (next.kind != PieceKind::kSpeech) return;
  auto reader = std::make_unique<PieceReader>(text_, next, settings_.stream_entries, settings_.dictionary.get());
  if (reader->Start(spare_channel_, settings_.voice, true) == 0) ahead_ = std::move(reader);
}

void SpeechStream::DropAhead() {
  if (ahead_ && !ahead_->ended()) nxespeak_channel_abandon(spare_channel_);
  ahead_.reset();
}

int SpeechStream::ReadPiece(int64_t wanted, const std::atomic<bool>& stop) {
  if (stop.load()) DropAhead();
  const int result = piece_->Read(reading_channel_, wanted, stop);
  if (result < 0) {
    piece_.reset();
    return result;
  }
  TakeFromPiece();
  if (piece_->ended()) FinishPiece();
  return 0;
}

// Moves what the piece may hand out into the stream. The first pause of a
// text goes before the first piece's audio and is placed at its first word,
// so that audio waits until that word is known.
void SpeechStream::TakeFromPiece() {
  if (!piece_placed_) {
    int32_t first_word = 0;
    if (first_pause_due_) {
      if (!piece_->FirstWordStart(&first_word)) return;
      AddSilenceEntry(settings_.first_pause_ms, first_word, first_word);
      first_pause_due_ = false;
    }
    piece_base_ = produced_;
    piece_placed_ = true;
  }
  const size_t entries_before = entries_.size();
  piece_->TakeSealed(piece_base_, &entries_);
  piece_entries_ += entries_.size() - entries_before;
  const size_t pending_before = pending_.size();
  piece_->Release(piece_->Releasable(), &pending_);
  produced_ += static_cast<int64_t>(pending_.size() - pending_before);
}

// The piece has ended and all of it is in the stream: the pauses that follow
// it join its last entry.
void SpeechStream::FinishPiece() {
  if (piece_entries_ > 0) {
    spoke_word_ = true;
    last_word_end_ = entries_.back().word_end;
    if (!piece_->stopped()) {
      if (piece_ends_sentence_) AppendSilenceToLastEntry(settings_.pause_ms);
      if (piece_ends_clause_) AppendSilenceToLastEntry(settings_.comma_pause_ms);
    }
  }
  piece_.reset();
}

void SpeechStream::EndText(const std::atomic<bool>& stop) {
  text_done_ = true;
  if (spoke_word_ && !stop.load()) AddSilenceEntry(settings_.last_pause_ms, last_word_end_, last_word_end_);
}

// One step: what the piece being synthesized has for the wanted samples,
// or the next piece, or the end of the text.
int SpeechStream::ProduceMore(int64_t wanted, const std::atomic<bool>& stop) {
  if (piece_) return ReadPiece(wanted, stop);
  TextPiece piece;
  if (stop.load() || !NextPiece(&piece)) {
    DropAhead();
    EndText(stop);
    return 0;
  }
  return StartPiece(piece);
}

// The first read waits only for the first frame; later ones for four
// frames, then for as much as was delivered so far, up to sixteen.
int64_t SpeechStream::Wanted(int64_t frame_need) const {
  if (delivered_ == 0) return frame_need;
  return std::max(frame_need, std::clamp(delivered_, kFirstBatchSamples, kBatchSamples));
}

// A frame ends early right after the last sample of the
// ESPEAK_FRAME_MAX_ENTRIES-th entry it would complete, so that the old
// sync form can always hold a frame's words.
int64_t SpeechStream::EntryLimit(int64_t frame_end) const {
  if (entries_.size() < ESPEAK_FRAME_MAX_ENTRIES) return frame_end;
  return std::min(frame_end, entries_[ESPEAK_FRAME_MAX_ENTRIES - 1].end_sample);
}

void SpeechStream::CompactPending() {
  if (pending_read_ == 0) return;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_read_));
  pending_read_ = 0;
}

int SpeechStream::Frame(int16_t* out, int32_t capacity, const std::atomic<bool>& stop, FrameOutput* output) {
  *output = FrameOutput{};
  CompactPending();
  while (output->samples < capacity) {
    if (pending_read_ == pending_.size()) {
      pending_.clear();
      pending_read_ = 0;
      if (text_done_) break;
      const int result = ProduceMore(Wanted(capacity - output->samples), stop);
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
  const bool finished = text_done_ && !piece_ && pending_read_ == pending_.size() && entries_.empty();
  return finished ? NX_FRAME_LAST : NX_FRAME_MORE;
}

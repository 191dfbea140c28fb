// Rendering an espeak GPC object through espeak-ng's phoneme input.
#include <algorithm>
#include <cstring>

#include "engine/nx_engine.h"
#include "espeak_engine.h"
#include "espeak_gpc_object.h"
#include "espeak_prosody.h"

namespace {

// Any of . ! or ? ends a sentence, so trailing "?!" or "..." both count.
bool EndsSentence(const std::string& trailing) { return trailing.find_first_of(".!?") != std::string::npos; }

// A word as espeak-ng reads it back: its phonemes as phoneme input, its
// punctuation as text, so that clauses keep their intonation and pauses.
std::string SpokenWord(const EspeakGpcWord& word, const std::string& text) {
  // A word without phonemes is spoken from its original bytes, including its punctuation.
  if (word.phonemes.empty())
    return text.substr(static_cast<size_t>(word.begin), static_cast<size_t>(word.end - word.begin));
  // For example, phonemes "h@loU" with trailing "," become "[[h@loU]],".
  return "[[" + word.phonemes + "]]" + word.trailing;
}

}  // namespace

// Consecutive words with equal pitch and speed form one run: pitches 50, 50, 70, 50 make three
// runs. The volume comes from the object. An object with no words has no runs, and its first frame
// is NX_FRAME_LAST.
EspeakGpcRender::EspeakGpcRender(const EspeakGpcContent& content) : voice_(content.voice) {
  for (size_t i = 0; i < content.words.size();) {
    const EspeakGpcWord& first = content.words[i];
    Run run{"", ToEspeakProsody(EspeakProsody{first.pitch, first.speed, content.volume, 0}), false};
    run.prosody.phonemes = 1;
    size_t end = i;
    for (; end < content.words.size() && content.words[end].pitch == first.pitch &&
           content.words[end].speed == first.speed;
         ++end) {
      if (!run.text.empty()) run.text.push_back(' ');
      run.text += SpokenWord(content.words[end], content.text);
    }
    // Inside a sentence the next run follows without espeak-ng's pause.
    run.end_pause = end == content.words.size() || EndsSentence(content.words[end - 1].trailing);
    runs_.push_back(std::move(run));
    i = end;
  }
}

// Appends every sample the channel delivers, so one read can leave more samples pending than were
// asked for.
int EspeakGpcRender::OnAudio(void* context, const short* samples, int count) {
  auto* render = static_cast<EspeakGpcRender*>(context);
  render->pending_.insert(render->pending_.end(), samples, samples + count);
  return 0;
}

// Reads until wanted samples are pending or every run has ended.
int EspeakGpcRender::Produce(int32_t wanted) {
  // Stops early, returning 0 with fewer samples pending than wanted, once the last run has ended.
  while (static_cast<int64_t>(pending_.size() - pending_read_) < wanted) {
    if (!running_) {
      if (next_run_ == runs_.size()) return 0;
      const Run& run = runs_[next_run_++];
      if (nxespeak_channel_submit(channel_.get(), voice_.c_str(), &run.prosody, run.text.c_str(),
                                  run.end_pause ? 1 : 0) != NXESPEAK_OK) {
        return ESPEAK_ERR_SYNTHESIS;
      }
      running_ = true;
    }
    const NXESPEAK_SINK sink{this, OnAudio, nullptr};
    const int result = nxespeak_channel_read(channel_.get(), wanted, &sink);
    // The run is still going, so the loop checks again whether enough samples are now pending.
    if (result == NXESPEAK_MORE) continue;
    running_ = false;
    if (result == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
    if (result != NXESPEAK_OK) return ESPEAK_ERR_SYNTHESIS;
  }
  return 0;
}

int EspeakGpcRender::Frame(int16_t* out, int32_t capacity, int32_t* samples) {
  *samples = 0;
  if (const int produced = Produce(capacity); produced != 0) return produced;
  const size_t take = std::min(pending_.size() - pending_read_, static_cast<size_t>(capacity));
  std::memcpy(out, pending_.data() + pending_read_, take * sizeof(int16_t));
  pending_read_ += take;
  *samples = static_cast<int32_t>(take);
  // Once drained, the buffer is emptied so it does not keep growing across the rendering.
  if (pending_read_ == pending_.size()) {
    pending_.clear();
    pending_read_ = 0;
  }
  // More is reported while samples are pending, a run is in progress or runs remain. If the last
  // run has finished but 10 samples are still pending, the result is NX_FRAME_MORE.
  const bool more = pending_read_ < pending_.size() || running_ || next_run_ < runs_.size();
  return more ? NX_FRAME_MORE : NX_FRAME_LAST;
}

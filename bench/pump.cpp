// Events per second through the buffer-event pump for a long text with a
// mark before every word (audio, segment, sentence, mark and word events),
// against the same pumping with only the audio bit in the mask, in the same
// run. Following the words should cost about what delivering a block costs:
// the ratio (all events / audio only) ought to stay at 0.9 or above.
//
// The pump is driven directly over a prefilled word ring and mark table, as
// the synthesis thread drives it block by block; no engine is involved.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "handle/nxapi_events.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi_events.h"
#include "output/nxapi_buffer_pump.h"
#include "timing/nxapi_sync_table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWords = 4000;
constexpr int kWordsPerSentence = 12;
constexpr int kSentencesPerSegment = 50;
constexpr int kBlockBytes = 4096;  // 2048 samples, a typical block
constexpr int kRounds = 31;
constexpr int kRequestsPerRound = 20;

// What a host does with an event at the least: reads its fields, and for a
// block its first sample.
struct Sink {
  std::int64_t events = 0;
  std::uint64_t fold = 0;
};

void Consume(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  auto* sink = static_cast<Sink*>(voice->pUserData);
  ++sink->events;
  sink->fold = sink->fold * 31 + static_cast<std::uint64_t>(id) +
               static_cast<std::uint64_t>(param->nTextStartOffset) +
               static_cast<std::uint64_t>(param->nBufferSize) +
               static_cast<std::uint64_t>(param->nOffsetInStream) +
               static_cast<unsigned char>(param->szStrValue[0]);
  if (param->pAudioBuffer != nullptr) sink->fold += *static_cast<const unsigned char*>(param->pAudioBuffer);
}

// Words of 1500 to 4500 samples, 30 text bytes apart, each with a mark
// tag before it placed at the end of the word before.
struct Text {
  SYNC_TABLE* ring = nullptr;
  std::vector<MARK_ENTRY> marks;
  std::int64_t bytes = 0;
};

Text MakeText() {
  Text text;
  text.ring = nxapi_sync_table_new(kWords);
  int end_sample = 0;
  for (int i = 0; i < kWords; ++i) {
    const int at = 30 * i;
    const int sentence = i / kWordsPerSentence;
    MARK_ENTRY mark{};
    mark.nIndex = i;
    mark.nTextPos = at;
    mark.nStreamOffset = end_sample;
    mark.nBufferOffset = end_sample % (kBlockBytes / 2);
    std::snprintf(mark.szName, sizeof mark.szName, "word-%d", i);
    text.marks.push_back(mark);

    SYNC_ENTRY& word = text.ring->pEntries[i];
    word.nSamples = 1500 + (i * 7919) % 3000;
    word.nWordStart = at + 20;
    word.nWordEnd = at + 25;
    word.nSentenceStart = 30 * kWordsPerSentence * sentence;
    word.nSentenceEnd = 30 * kWordsPerSentence * (sentence + 1) - 1;
    word.nSegment = sentence / kSentencesPerSegment;
    end_sample += word.nSamples;
    word.nEndSample = end_sample;
  }
  text.ring->nWordNum = kWords;
  text.bytes = 2 * static_cast<std::int64_t>(end_sample);
  return text;
}

// Seconds spent pumping one request's worth of blocks and the end marker;
// the events land in `sink`.
double PumpOneRequest(const Text& text, int mask, Sink* sink) {
  auto voice = std::make_unique<VOICE_INFO>();
  voice->OutputType = NXAPI_OUTPUT_BUFFER;
  voice->pfnEvent = Consume;
  voice->pfnDispatch = nxapi_event_dispatch;
  voice->nEventMask = static_cast<short>(mask);
  voice->pUserData = sink;
  voice->dOutputRatio = 1.0;
  voice->nLastSentenceEnd = -1;
  voice->nLastSegment = -1;
  voice->pSyncInfo = text.ring;
  std::vector<MARK_ENTRY> marks = text.marks;  // delivery consumes them
  MARK_TABLE table{};
  table.nCount = static_cast<int>(marks.size());
  table.pEntries = marks.data();
  voice->pMarkTable = &table;

  std::vector<char> block(kBlockBytes, 1);
  const auto start = Clock::now();
  for (std::int64_t sent = 0; sent < text.bytes; sent += kBlockBytes) {
    const int len = static_cast<int>(std::min<std::int64_t>(kBlockBytes, text.bytes - sent));
    nxapi_buffer_pump(voice.get(), block.data(), len, NXAPI_PUMP_BLOCK);
  }
  nxapi_buffer_pump(voice.get(), nullptr, 0, NXAPI_PUMP_END);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Events per second over several requests: one request pumps in a tenth of
// a millisecond, too short to time alone without the clock's and the
// machine's noise dominating.
double EventsPerSecond(const Text& text, int mask, Sink* sink) {
  const std::int64_t before = sink->events;
  double seconds = 0;
  for (int request = 0; request < kRequestsPerRound; ++request) seconds += PumpOneRequest(text, mask, sink);
  return static_cast<double>(sink->events - before) / seconds;
}

// The fastest round: the other builds sharing the machine only ever slow a
// round down.
double Best(const std::vector<double>& rates) { return *std::max_element(rates.begin(), rates.end()); }

}  // namespace

int main() {
  Text text = MakeText();
  if (text.ring == nullptr) {
    std::fprintf(stderr, "the word ring could not be allocated\n");
    return 1;
  }
  Sink all_sink, audio_sink;
  std::vector<double> all_rates, audio_rates;
  for (int round = 0; round < kRounds; ++round) {
    all_rates.push_back(EventsPerSecond(text, 0xFFFF, &all_sink));
    audio_rates.push_back(EventsPerSecond(text, AUDIO_EVENT_AUDIO_BUFFER, &audio_sink));
  }
  const double all = Best(all_rates);
  const double audio = Best(audio_rates);
  std::printf("words %d, blocks of %d bytes, a mark before every word\n", kWords, kBlockBytes);
  std::printf("all events: %lld per request, %.3g events/s\n",
              static_cast<long long>(all_sink.events / (kRounds * kRequestsPerRound)), all);
  std::printf("audio only: %lld per request, %.3g events/s\n",
              static_cast<long long>(audio_sink.events / (kRounds * kRequestsPerRound)), audio);
  std::printf("ratio (all events / audio only): %.3f (aim >= 0.9)   [fold %llu]\n", all / audio,
              static_cast<unsigned long long>(all_sink.fold ^ audio_sink.fold));
  nxapi_sync_table_free(text.ring);
  return 0;
}

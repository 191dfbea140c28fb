// The espeak engine's streaming, linked in: audio and word timing leave the
// module block by block while libnxespeak's worker is still synthesizing,
// yet every entry is reported by the frame that delivers its last sample,
// with the ranges and phonemes a whole-piece synthesis gives; stops,
// abandoned and stalled channels, and the bound of the queues, seen through
// the worker's counters.
//
// espeak-ng does not repeat itself to the sample: each synthesis carries a
// little state from the one before (the same text twice in a row differs by
// a few samples per word). Runs are therefore compared by their entries'
// ranges and phonemes, and by length within 5%.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "espeak_engine.h"
#include "espeak_host_testing.h"
#include "espeak_module.h"
#include "espeak_stream.h"
#include "espeak_sync.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {
namespace {

constexpr EspeakProsody kStored{-1, -1, -1, -1};

// One sentence of about 290 bytes: a single piece of some 15 s of audio,
// far more than a queue holds.
std::string LongSentence() {
  std::string text;
  while (text.size() < 280) text += "and the river keeps running under the old stone bridge ";
  text.resize(text.rfind(' ', 280));
  return text + ".";
}

NXESPEAK_WORKER_STATS WorkerStats() {
  NXESPEAK_WORKER_STATS stats{};
  nxespeak_worker_stats(&stats);
  return stats;
}

// Waits for the worker to reach a state that only it can bring about; the
// minute allowed is a hang guard, far beyond what any machine needs.
template <typename Condition>
bool EventuallyTrue(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    const NXESPEAK_WORKER_STATS stats = WorkerStats();
    if (condition(stats)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    nxespeak_worker_await_change(&stats, static_cast<int32_t>(left.count()));
  }
}

bool WorkerIdle(const NXESPEAK_WORKER_STATS& stats) {
  return stats.syntheses_ended == stats.syntheses_started && stats.waiting_for_room == 0;
}

// What a text gives, frame by frame.
struct Heard {
  std::vector<int16_t> samples;
  std::vector<int64_t> frame_ends;                // samples delivered after each frame
  std::vector<std::vector<ReportedWord>> frames;  // the entries each frame reported
  int last_result = 0;
};

ReportedWord Reported(const SyncEntry& entry) {
  return ReportedWord{entry.samples,        entry.word_start,   entry.word_end,
                      entry.sentence_start, entry.sentence_end, entry.phonemes};
}

// What does not depend on espeak-ng's state: the ranges and phoneme codes.
using Shape = std::tuple<int32_t, int32_t, int32_t, int32_t, std::vector<int16_t>>;

std::vector<Shape> ShapesOf(const Heard& run) {
  std::vector<Shape> shapes;
  for (const auto& frame : run.frames) {
    for (const ReportedWord& word : frame) {
      std::vector<int16_t> codes;
      for (const PHONEME_ITEM& item : word.phonemes) codes.push_back(item.nPhoneme);
      shapes.emplace_back(word.wordStart, word.wordEnd, word.sentenceStart, word.sentenceEnd, codes);
    }
  }
  return shapes;
}

// The frame contract: every sample in exactly one entry, phonemes adding up
// to their entry, each entry reported by the frame that delivers its last
// sample, and every frame full but the last.
void ExpectFrameContract(const Heard& run, const std::string& label) {
  int64_t entry_end = 0;
  for (size_t frame = 0; frame < run.frames.size(); ++frame) {
    const int64_t frame_begin = frame == 0 ? 0 : run.frame_ends[frame - 1];
    if (frame + 1 < run.frames.size() && run.frames[frame].size() < ESPEAK_FRAME_MAX_ENTRIES) {
      EXPECT_EQ(run.frame_ends[frame] - frame_begin, ESPEAK_FRAME_SAMPLES) << label << " frame " << frame;
    }
    for (const ReportedWord& word : run.frames[frame]) {
      entry_end += word.samples;
      EXPECT_LE(entry_end, run.frame_ends[frame]) << label << " frame " << frame << ": reported before its end";
      if (word.samples > 0) {
        EXPECT_GT(entry_end, frame_begin) << label << " frame " << frame << ": reported after its end";
      }
      if (word.phonemes.empty()) continue;
      int64_t phoneme_samples = 0;
      for (const PHONEME_ITEM& item : word.phonemes) phoneme_samples += item.nSamples;
      EXPECT_EQ(phoneme_samples, word.samples) << label;
    }
  }
  EXPECT_EQ(entry_end, static_cast<int64_t>(run.samples.size())) << label << ": every sample in one entry";
}

void ExpectSameSpeech(const Heard& actual, const Heard& expected, const std::string& label) {
  EXPECT_EQ(actual.last_result, NX_FRAME_LAST) << label;
  EXPECT_EQ(ShapesOf(actual), ShapesOf(expected)) << label;
  const auto a = static_cast<double>(actual.samples.size());
  const auto b = static_cast<double>(expected.samples.size());
  EXPECT_NEAR(a, b, 0.05 * b) << label;
}

// A text through SpeechStream on a channel of its own, frame by frame.
Heard RunStream(const std::string& text, StreamSettings settings) {
  const ChannelPair channels;
  SpeechStream stream(text, std::move(settings), channels);
  const std::atomic<bool> never{false};
  Heard run;
  std::vector<int16_t> frame(ESPEAK_FRAME_SAMPLES);
  for (int calls = 0; calls < 100000; ++calls) {
    FrameOutput output;
    run.last_result = stream.Frame(frame.data(), ESPEAK_FRAME_SAMPLES, never, &output);
    if (run.last_result < 0) break;
    run.samples.insert(run.samples.end(), frame.begin(), frame.begin() + output.samples);
    run.frame_ends.push_back(static_cast<int64_t>(run.samples.size()));
    std::vector<ReportedWord> entries;
    for (const SyncEntry& entry : output.entries) entries.push_back(Reported(entry));
    run.frames.push_back(std::move(entries));
    if (run.last_result == NX_FRAME_LAST) break;
  }
  return run;
}

StreamSettings English(bool stream_entries) {
  StreamSettings settings;
  settings.voice = PieceVoice{"en-us", NXESPEAK_PROSODY{ESPEAK_NORMAL_RATE_WPM, 50, 100, 0, 0, 0, 0, 0}};
  settings.stream_entries = stream_entries;
  return settings;
}

// A streamed text keeps the frame contract and reports the entries a text
// synthesized a whole piece at a time reports: the sync data does not
// depend on when espeak-ng delivered the blocks.
TEST(EspeakStream, FramesAreTheSameAsWithWholePieces) {
  struct Case {
    const char* text;
    int32_t pause, comma, first, last;
  };
  const std::string long_sentence = LongSentence();
  const Case cases[] = {
      {"Hello world. This is a test.", 0, 0, 0, 0},
      {"A quick test, of words; with: (brackets) and \"quotes\" - dashes.", 0, 0, 0, 0},
      {"It costs $3.50, or 5% of 1234 units!", 0, 0, 0, 0},
      {"Title\n\nBody text after a paragraph break, and more", 0, 0, 0, 0},
      {"He said \"hi\" . Then <nxml_mark name=\"m\"/> left <nxml_pause time=\"00200\"/> quietly.", 300, 0, 0, 0},
      {"Caf\xc3\xa9 na\xc3\xafve r\xc3\xa9sum\xc3\xa9, \xc2\xbfqu\xc3\xa9? ok", 0, 0, 0, 0},
      {"Full stop\xe3\x80\x82 next part", 0, 0, 0, 0},
      {"One, two, three. Four", 200, 150, 100, 250},
      {long_sentence.c_str(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    StreamSettings streamed = English(true);
    StreamSettings whole = English(false);
    for (StreamSettings* settings : {&streamed, &whole}) {
      settings->pause_ms = c.pause;
      settings->comma_pause_ms = c.comma;
      settings->first_pause_ms = c.first;
      settings->last_pause_ms = c.last;
    }
    const Heard a = RunStream(c.text, streamed);
    const Heard b = RunStream(c.text, whole);
    EXPECT_FALSE(a.samples.empty()) << c.text;
    ExpectFrameContract(a, c.text);
    ExpectFrameContract(b, c.text);
    ExpectSameSpeech(a, b, c.text);
  }
}

// The frame protocol of the module on a thread slot, one frame at a time.
class Speaker {
 public:
  Speaker(std::string text, int slot) : text_(std::move(text)), slot_(slot), sync_(espeak_sync_allocate()) {}
  ~Speaker() { espeak_sync_release(sync_); }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  int Step() {
    std::vector<int16_t> buffer(ESPEAK_FRAME_SAMPLES);
    int size = -1;
    const int result = espeak_module_frame(
        slot_, EspeakFrameCall{text_.c_str(), buffer.data(), &size, state_, nullptr, sync_, kStored});
    state_ = NX_FRAME_STATE_NEXT;
    run_.last_result = result;
    if (result < 0) return result;
    run_.samples.insert(run_.samples.end(), buffer.begin(), buffer.begin() + size / 2);
    run_.frame_ends.push_back(static_cast<int64_t>(run_.samples.size()));
    run_.frames.push_back(ReadNewForm(*sync_));
    return result;
  }

  int SpeakToEnd() {
    int result = NX_FRAME_MORE;
    while (result == NX_FRAME_MORE) result = Step();
    return result;
  }

  const Heard& run() const { return run_; }

 private:
  std::string text_;
  int slot_;
  NX_SYNC_INFO_NEW* sync_;
  int state_ = NX_FRAME_STATE_FIRST;
  Heard run_;
};

int Abandon(int slot) {
  int size = -1;
  const int result = espeak_module_frame(
      slot, EspeakFrameCall{nullptr, nullptr, &size, NX_FRAME_STATE_ABANDON, nullptr, nullptr, kStored});
  EXPECT_EQ(size, 0);
  return result;
}

bool WaitingForRoom(const NXESPEAK_WORKER_STATS& stats) { return stats.waiting_for_room == 1; }

class EspeakChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(espeak_module_load(LORVANE_ESPEAK_ENG_ROOT), ESPEAK_LOAD_OK);
    ASSERT_TRUE(EventuallyTrue(WorkerIdle));
  }
  void TearDown() override { espeak_module_unload(); }

  // What a text gives on a slot when nothing else speaks.
  static Heard SpeakAlone(const std::string& text, int slot) {
    Speaker alone(text, slot);
    EXPECT_EQ(alone.SpeakToEnd(), NX_FRAME_LAST);
    EXPECT_TRUE(EventuallyTrue(WorkerIdle));
    return alone.run();
  }
};

TEST_F(EspeakChannels, FirstFrameComesWhileTheWorkerIsStillInThePiece) {
  const std::string text = LongSentence();
  const Heard alone = SpeakAlone(text, 4);

  const NXESPEAK_WORKER_STATS before = WorkerStats();
  Speaker speaker(text, 4);
  ASSERT_EQ(speaker.Step(), NX_FRAME_MORE);
  EXPECT_EQ(speaker.run().samples.size(), static_cast<size_t>(ESPEAK_FRAME_SAMPLES));
  const NXESPEAK_WORKER_STATS after = WorkerStats();
  EXPECT_EQ(after.syntheses_started, before.syntheses_started + 1);
  EXPECT_EQ(after.syntheses_ended, before.syntheses_ended) << "the first frame waited for the whole piece";
  // Nobody reads: the worker stops on the full queue, inside the piece.
  ASSERT_TRUE(EventuallyTrue(WaitingForRoom));
  EXPECT_EQ(WorkerStats().syntheses_ended, before.syntheses_ended);

  EXPECT_EQ(speaker.SpeakToEnd(), NX_FRAME_LAST);
  ExpectFrameContract(speaker.run(), "streamed");
  ExpectSameSpeech(speaker.run(), alone, "streamed");
}

// espeak-ng goes on with the next piece as soon as it has finished one,
// while the reader still has the end of that piece to read, instead of
// waiting for the reader to come back for more.
TEST_F(EspeakChannels, TheNextPieceIsSynthesizedBeforeTheReaderReachesIt) {
  const std::string first = LongSentence();
  const std::string text = first + " And then a second sentence follows.";
  const size_t first_samples = SpeakAlone(first, 5).samples.size();
  const Heard alone = SpeakAlone(text, 5);

  const NXESPEAK_WORKER_STATS before = WorkerStats();
  Speaker speaker(text, 5);
  // Read until less than three frames of the first piece are left: the
  // rest fits in the queue, so the worker finishes the piece unread.
  while (speaker.run().samples.size() + 2 * ESPEAK_FRAME_SAMPLES < first_samples) {
    ASSERT_EQ(speaker.Step(), NX_FRAME_MORE);
  }
  ASSERT_TRUE(EventuallyTrue([&](const NXESPEAK_WORKER_STATS& s) { return s.syntheses_ended > before.syntheses_ended; }));
  EXPECT_TRUE(EventuallyTrue([&](const NXESPEAK_WORKER_STATS& s) {
    return s.syntheses_started >= before.syntheses_started + 2;
  })) << "the second piece waited for its reader";

  EXPECT_EQ(speaker.SpeakToEnd(), NX_FRAME_LAST);
  ExpectFrameContract(speaker.run(), "two pieces");
  ExpectSameSpeech(speaker.run(), alone, "two pieces");
}

// State 2 in the middle of a long sentence abandons it at once: the worker
// drops the rest of the piece, and the slot's next text starts afresh.
TEST_F(EspeakChannels, StopInALongSentenceAbandonsItAndTheNextTextSpeaksWhole) {
  const std::string next = "Something else entirely.";
  const Heard next_alone = SpeakAlone(next, 9);

  const NXESPEAK_WORKER_STATS before = WorkerStats();
  // The sentence on another thread; the stop comes from this one while
  // that thread keeps asking for frames.
  std::atomic<int> frames{0};
  std::atomic<int> end_result{0};
  std::thread puller([&] {
    Speaker speaker(LongSentence(), 9);
    int result = NX_FRAME_MORE;
    while (result == NX_FRAME_MORE) {
      result = speaker.Step();
      ++frames;
    }
    end_result = result;
  });
  while (frames.load() < 2) std::this_thread::yield();
  EXPECT_EQ(Abandon(9), NX_FRAME_LAST);
  puller.join();
  EXPECT_TRUE(end_result == ESPEAK_ERR_NO_TEXT || end_result == NX_FRAME_LAST) << end_result;
  ASSERT_TRUE(EventuallyTrue(WorkerIdle));
  const NXESPEAK_WORKER_STATS after = WorkerStats();
  EXPECT_EQ(after.syntheses_ended, before.syntheses_ended + 1);
  // Some 15 s of audio: the worker stopped long before its end.
  EXPECT_LT(after.samples_queued - before.samples_queued, 8 * ESPEAK_RATE);

  Speaker again(next, 9);
  EXPECT_EQ(again.SpeakToEnd(), NX_FRAME_LAST);
  ExpectSameSpeech(again.run(), next_alone, "after the stop");
}

// Two slots asking for frames in turn, and two threads at once: each gets
// what it gets alone.
TEST_F(EspeakChannels, InterleavedChannelsEachGetWhatTheyGetAlone) {
  const std::string a = "Good morning. The weather is fine today, and the birds are singing in the garden.";
  const std::string b = "Numbers like 1234 and 56 are read out; so are words in \"quotes\".";
  const Heard a_alone = SpeakAlone(a, 1);
  const Heard b_alone = SpeakAlone(b, 2);

  Speaker first(a, 1), second(b, 2);
  int first_result = NX_FRAME_MORE, second_result = NX_FRAME_MORE;
  while (first_result == NX_FRAME_MORE || second_result == NX_FRAME_MORE) {
    if (first_result == NX_FRAME_MORE) first_result = first.Step();
    if (second_result == NX_FRAME_MORE) second_result = second.Step();
  }
  ExpectFrameContract(first.run(), "a in turns");
  ExpectFrameContract(second.run(), "b in turns");
  ExpectSameSpeech(first.run(), a_alone, "a in turns");
  ExpectSameSpeech(second.run(), b_alone, "b in turns");

  Speaker third(a, 1), fourth(b, 2);
  std::thread one([&] { third.SpeakToEnd(); });
  std::thread two([&] { fourth.SpeakToEnd(); });
  one.join();
  two.join();
  ExpectFrameContract(third.run(), "a on its thread");
  ExpectFrameContract(fourth.run(), "b on its thread");
  ExpectSameSpeech(third.run(), a_alone, "a on its thread");
  ExpectSameSpeech(fourth.run(), b_alone, "b on its thread");
}

// A consumer that stops reading holds the worker on its full queue until
// someone else needs espeak-ng; then the rest of its piece is queued past
// the bound and the other channel speaks. The stalled one later gets all of
// its text.
TEST_F(EspeakChannels, AStalledChannelDoesNotStarveTheOthers) {
  const std::string stalled_text = LongSentence();
  const std::string other_text = "Meanwhile, another voice speaks.";
  const Heard stalled_alone = SpeakAlone(stalled_text, 1);
  const Heard other_alone = SpeakAlone(other_text, 2);

  Speaker stalled(stalled_text, 1);
  ASSERT_EQ(stalled.Step(), NX_FRAME_MORE);
  ASSERT_TRUE(EventuallyTrue(WaitingForRoom));
  const int64_t overflow_before = WorkerStats().overflow_chunks;
  Speaker other(other_text, 2);
  EXPECT_EQ(other.SpeakToEnd(), NX_FRAME_LAST);
  ExpectSameSpeech(other.run(), other_alone, "other");
  EXPECT_GT(WorkerStats().overflow_chunks, overflow_before);

  EXPECT_EQ(stalled.SpeakToEnd(), NX_FRAME_LAST);
  ExpectFrameContract(stalled.run(), "stalled");
  ExpectSameSpeech(stalled.run(), stalled_alone, "stalled");
}

// A channel let go while the worker waits on its full queue frees the
// worker: abandoned with state 2, or dropped with the voice.
TEST_F(EspeakChannels, LettingGoOfAFullChannelFreesTheWorker) {
  const std::string other_text = "Still speaking.";
  const Heard other_alone = SpeakAlone(other_text, 2);
  struct Way {
    const char* name;
    void (*let_go)();
  };
  const Way ways[] = {
      {"state 2", [] { EXPECT_EQ(Abandon(1), NX_FRAME_LAST); }},
      {"unload",
       [] {
         EXPECT_EQ(espeak_module_unload(), 0);
         ASSERT_EQ(espeak_module_load(LORVANE_ESPEAK_ENG_ROOT), ESPEAK_LOAD_OK);
       }},
  };
  for (const Way& way : ways) {
    Speaker stalled(LongSentence(), 1);
    ASSERT_EQ(stalled.Step(), NX_FRAME_MORE) << way.name;
    ASSERT_TRUE(EventuallyTrue(WaitingForRoom)) << way.name;
    way.let_go();
    // No one else waits for espeak-ng: only dropping the piece ends it.
    EXPECT_TRUE(EventuallyTrue(WorkerIdle)) << way.name;
    EXPECT_EQ(stalled.Step(), ESPEAK_ERR_NO_TEXT) << way.name;
    Speaker other(other_text, 2);
    EXPECT_EQ(other.SpeakToEnd(), NX_FRAME_LAST) << way.name;
    ExpectSameSpeech(other.run(), other_alone, way.name);
  }
}

// A long text read by one consumer that falls behind now and then: its
// queue never holds more than the bound.
TEST_F(EspeakChannels, QueueStaysWithinItsBoundForALongText) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += LongSentence() + " ";
  nxespeak_worker_reset_high_water();
  const NXESPEAK_WORKER_STATS before = WorkerStats();
  Speaker speaker(text, 3);
  int result = NX_FRAME_MORE;
  for (int frame = 0; result == NX_FRAME_MORE; ++frame) {
    result = speaker.Step();
    // Let the worker run as far ahead as it may: to the bound, or to the
    // end of the piece.
    if (frame % 10 == 0) {
      ASSERT_TRUE(EventuallyTrue([](const NXESPEAK_WORKER_STATS& s) { return WaitingForRoom(s) || WorkerIdle(s); }));
    }
  }
  EXPECT_EQ(result, NX_FRAME_LAST);
  ExpectFrameContract(speaker.run(), "long text");
  const NXESPEAK_WORKER_STATS after = WorkerStats();
  EXPECT_GT(after.queue_high_water, after.queue_bound / 2) << "the reader never fell behind";
  EXPECT_LE(after.queue_high_water, after.queue_bound);
  EXPECT_EQ(after.overflow_chunks, before.overflow_chunks);
}

// A host that exits without unloading, while the worker waits on a full
// queue: exit stops the worker and ends espeak-ng without hanging.
TEST_F(EspeakChannels, ExitWithAStalledChannelDoesNotHang) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Speaker stalled(LongSentence(), 1);
        if (stalled.Step() != NX_FRAME_MORE) std::_Exit(3);
        if (!EventuallyTrue(WaitingForRoom)) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A host that leaves without unloading while its synthesis thread is still
// speaking, and stops that thread from an ELF destructor, as a plug-in's
// unload hook does: it runs after the exit-time cleanup of every C++ static,
// the module's and libnxespeak's included, and its frame calls must still
// find the module whole.
std::atomic<bool> g_stop_at_unload{false};
std::atomic<bool> g_speaker_stop{false};
std::thread* g_speaker = nullptr;  // outlives the static destructors, like the host's thread

__attribute__((destructor)) void StopSpeechAtUnload() {
  if (!g_stop_at_unload.load()) return;
  g_speaker_stop = true;
  g_speaker->join();
  Abandon(6);
  std::_Exit(0);
}

void SpeakUntilExit() {
  if (espeak_module_load(LORVANE_ESPEAK_ENG_ROOT) != ESPEAK_LOAD_OK) std::_Exit(3);
  std::atomic<bool> started{false};
  g_speaker = new std::thread([&started] {
    Speaker speaking(LongSentence() + " " + LongSentence(), 6);
    speaking.Step();
    started = true;
    while (!g_speaker_stop.load() && speaking.Step() == NX_FRAME_MORE) {
    }
  });
  while (!started.load()) std::this_thread::yield();
  g_stop_at_unload = true;
  std::exit(0);
}

TEST(EspeakExit, SpeechStoppedAfterExitCleanupFindsTheModuleWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SpeakUntilExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lorvane::test

// The buffer-event pump: audio blocks, then the segment, sentence, mark and
// word events of the words whose audio has gone out, each exactly once.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support/log_capture.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_events.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi_events.h"
#include "output/nxapi_buffer_pump.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync_history.h"

namespace {

using lorvane::test::LogCapture;

// One delivered callback as the rig stores it: the event id plus the EVENT_PARAM fields the checks
// read, copied at the moment of the callback.
struct Event {
  int id;
  int start;
  int end;
  std::string name;
  int stream;
  int buffer;
  int size;
  const void* audio;
};

// Installed as pfnEvent, so every event the pump delivers lands here; it finds its vector through
// pUserData, which the rig points at its own events_ before any pump call.
void Record(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  auto* events = static_cast<std::vector<Event>*>(voice->pUserData);
  // A name without its NUL inside the field would show here as a long string.
  const std::string name(param->szStrValue, strnlen(param->szStrValue, sizeof param->szStrValue));
  events->push_back({id, param->nTextStartOffset, param->nTextEndOffset, name, param->nOffsetInStream,
                     param->nOffsetInBuffer, param->nBufferSize, param->pAudioBuffer});
}

// A word as a check describes it; AddWord turns the sample count into a running end sample, so the
// order of AddWord calls fixes where each word's audio ends.
struct Word {
  int samples;
  int start, end;
  int sentenceStart, sentenceEnd;
  int segment;
};

// A handle set up for buffer output with a recording callback, its word
// ring and mark table filled by hand.
class PumpRig {
 public:
  // Mask 0xFFFF cast to short sets every event bit, and ratio 1.0 keeps a word's bytes at twice
  // its samples; new VOICE_INFO() zeroes everything else, so no history is attached until a check
  // sets one.
  explicit PumpRig(int capacity = 16) : voice_(new VOICE_INFO()) {
    voice_->OutputType = NXAPI_OUTPUT_BUFFER;
    voice_->pfnEvent = Record;
    voice_->pfnDispatch = nxapi_event_dispatch;
    voice_->nEventMask = static_cast<short>(0xFFFF);
    voice_->pUserData = &events_;
    voice_->dOutputRatio = 1.0;
    // As request preparation leaves them.
    voice_->nLastSentenceEnd = -1;
    voice_->nLastSegment = -1;
    voice_->pSyncInfo = nxapi_sync_table_new(capacity);
    voice_->pMarkTable = &marks_;
  }
  // Frees the ring built here and whatever history a check attached to pSyncHistory.
  ~PumpRig() {
    nxapi_sync_table_free(voice_->pSyncInfo);
    nxsync_history_free(voice_->pSyncHistory);
  }
  // voice_ holds pointers into this object's events_ and marks_, so a copy would report into the
  // original's members.
  PumpRig(const PumpRig&) = delete;
  PumpRig& operator=(const PumpRig&) = delete;

  void AddWord(const Word& word) {
    SYNC_TABLE* ring = voice_->pSyncInfo;
    // The slot wraps while nWordNum keeps counting every word: with capacity 4, word 5 overwrites
    // entry 1, which held word 1.
    SYNC_ENTRY& entry = ring->pEntries[ring->nWordNum % ring->nCapacity];
    entry.nSamples = word.samples;
    entry.nWordStart = word.start;
    entry.nWordEnd = word.end;
    entry.nSentenceStart = word.sentenceStart;
    entry.nSentenceEnd = word.sentenceEnd;
    entry.nSegment = word.segment;
    end_sample_ += word.samples;
    // End samples are cumulative: words of 100 and 50 samples end at 100 and 150.
    entry.nEndSample = end_sample_;
    // Copied before nWordNum advances, so index is this word's own number.
    if (voice_->pSyncHistory != nullptr) KeepInHistory(entry, ring->nWordNum);
    ++ring->nWordNum;
  }

  // Word w on entry w mod capacity of page w / capacity.
  void KeepInHistory(const SYNC_ENTRY& entry, int index) {
    SYNC_HISTORY* history = voice_->pSyncHistory;
    const int capacity = voice_->pSyncInfo->nCapacity;
    // Each multiple of the capacity opens a page: with capacity 4, words 0 and 4 start pages, so
    // word 5 goes to entry 1 of the second page.
    if (index % capacity == 0) {
      auto* page = static_cast<SYNC_PAGE*>(nx_calloc(1, sizeof(SYNC_PAGE)));
      page->pTable = nxapi_sync_table_new(capacity);
      (history->pLast != nullptr ? history->pLast->pNext : history->pFirst) = page;
      history->pLast = page;
      ++history->nPageCount;
    }
    SYNC_ENTRY& kept = history->pLast->pTable->pEntries[index % capacity];
    // The whole-entry copy would replace the kept entry's phoneme pointer with the ring's, so it
    // is saved first and put back.
    PHONEME_ITEM* phonemes = kept.pPhonemes;
    kept = entry;
    kept.pPhonemes = phonemes;
    // Counts the words stored on the newest page so far.
    history->pLast->pTable->nWordNum = index % capacity + 1;
  }

  // Marks are added in text order, as the scanner finds them.
  void AddMark(const std::string& name, int textPos, int streamOffset, int bufferOffset = 0) {
    MARK_ENTRY entry{};
    // Starts as the entry's position; delivered marks are expected to end with nIndex -1.
    entry.nIndex = static_cast<int>(mark_entries_.size());
    entry.nTextPos = textPos;
    entry.nStreamOffset = streamOffset;
    entry.nBufferOffset = bufferOffset;
    // snprintf cuts a long name to szName and always ends it with a NUL.
    std::snprintf(entry.szName, sizeof entry.szName, "%s", name.c_str());
    mark_entries_.push_back(entry);
    // push_back may reallocate, so the table is pointed at the vector's storage again after every
    // add.
    marks_.pEntries = mark_entries_.data();
    marks_.nCount = static_cast<int>(mark_entries_.size());
  }

  void Feed(int bytes) {
    // One reused zeroed buffer, so the latest audio event's pointer equals block_.data().
    block_.assign(static_cast<std::size_t>(bytes), 0);
    nxapi_buffer_pump(voice_.get(), block_.data(), bytes, NXAPI_PUMP_BLOCK);
  }
  void End() { nxapi_buffer_pump(voice_.get(), nullptr, 0, NXAPI_PUMP_END); }

  // Events other than audio blocks, as (id, text start) pairs.
  std::vector<std::pair<int, int>> SyncEvents() const {
    std::vector<std::pair<int, int>> found;
    for (const Event& event : events_) {
      if (event.id != AUDIO_EVENT_AUDIO_BUFFER) found.emplace_back(event.id, event.start);
    }
    return found;
  }
  std::vector<Event> OfId(int id) const {
    std::vector<Event> found;
    for (const Event& event : events_) {
      if (event.id == id) found.push_back(event);
    }
    return found;
  }

  std::unique_ptr<VOICE_INFO> voice_;
  std::vector<Event> events_;
  MARK_TABLE marks_{};
  std::vector<MARK_ENTRY> mark_entries_;
  std::vector<char> block_;
  int end_sample_ = 0;
};

// Gives each TEST_F the rig's members directly; the capacity parameter lets SmallRing build a
// four-entry ring.
class BufferPump : public ::testing::Test, public PumpRig {
 protected:
  explicit BufferPump(int capacity = 16) : PumpRig(capacity) {}
};

constexpr int kSeg = AUDIO_EVENT_SEGMENT;
constexpr int kMark = AUDIO_EVENT_TTS_MARK;
constexpr int kWord = AUDIO_EVENT_WORD;
constexpr int kSentence = AUDIO_EVENT_SENTENCE;
constexpr int kAudio = AUDIO_EVENT_AUDIO_BUFFER;

TEST_F(BufferPump, EachBlockGoesOutAsAnAudioEventWithItsBytes) {
  Feed(300);
  Feed(7);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].id, kAudio);
  EXPECT_EQ(events_[1].size, 7);
  EXPECT_EQ(events_[1].audio, block_.data());
  // Delivered bytes add up across blocks: 300 + 7.
  EXPECT_EQ(voice_->nBytesDelivered, 307);
}

// A word of 100 samples is 200 bytes of 16-bit audio; it is reported in the
// block that completes those bytes, never earlier and never twice.
TEST_F(BufferPump, AWordIsReportedOnceItsAudioHasGoneOutCompletely) {
  // 100 samples end at byte 200 and the second word's 50 at byte 300; the steps reach 199, 200,
  // 299, 299 again with nothing fed, 300 and 800 bytes.
  AddWord({100, 0, 5, 0, 20, 0});
  AddWord({50, 6, 10, 0, 20, 0});
  const struct {
    int bytes;
    std::size_t words;
  } steps[] = {{199, 0}, {1, 1}, {99, 1}, {0, 1}, {1, 2}, {500, 2}};
  for (const auto& step : steps) {
    if (step.bytes > 0) Feed(step.bytes);
    EXPECT_EQ(OfId(kWord).size(), step.words) << "after " << voice_->nBytesDelivered << " bytes";
  }
  End();
  const std::vector<Event> words = OfId(kWord);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].start, 0);
  EXPECT_EQ(words[0].end, 5);
  // A word event's size is the word's sample count, not its byte count.
  EXPECT_EQ(words[0].size, 100);
  EXPECT_EQ(words[1].start, 6);
  EXPECT_EQ(words[1].size, 50);
  EXPECT_EQ(voice_->nSamplesReported, 150);
}

// "Hi <m a/>there<m in/>x. <m b/>Bye. <m tail/>" with the marks placed where
// the word table puts them (the end sample of the word before).
TEST_F(BufferPump, EventsFollowTheTextWithMarksAroundTheirWords) {
  // Stream offsets are end samples of the word before: 100, 100, 180 and 240.
  AddMark("a", 3, 100);
  AddWord({100, 0, 2, 0, 30, 0});
  AddMark("in", 21, 100);
  AddWord({80, 12, 28, 0, 30, 0});
  AddMark("b", 31, 180);
  AddWord({60, 40, 43, 40, 44, 0});
  AddMark("tail", 45, 240);
  // 480 bytes are 240 samples, enough to complete all three words but not to pass the tail mark.
  Feed(2 * 240);
  // The third word's sentence start of 40 opens a new sentence, whose event comes before mark b at
  // 31 even though the mark's text position is lower.
  const std::vector<std::pair<int, int>> in_text_order = {
      {kSentence, 0}, {kWord, 0},      {kMark, 3}, {kWord, 12}, {kMark, 21},
      {kSentence, 40}, {kMark, 31},    {kWord, 40}};
  EXPECT_EQ(SyncEvents(), in_text_order);
  // The mark after the last word waits for the end of the request.
  End();
  ASSERT_EQ(SyncEvents().size(), in_text_order.size() + 1);
  const Event tail = events_.back();
  EXPECT_EQ(tail.id, kMark);
  EXPECT_EQ(tail.name, "tail");
  EXPECT_EQ(tail.start, 45);
  EXPECT_EQ(tail.end, 45);
  EXPECT_EQ(tail.stream, 240);
  const std::vector<Event> sentences = OfId(kSentence);
  EXPECT_EQ(sentences[1].end, 44);
}

// A mark standing before a word is reached when the words before it have
// been heard, before that word's own audio is complete.
TEST_F(BufferPump, AMarkBeforeAWordIsDeliveredWithTheEndOfThePreviousWord) {
  // Both marks sit at sample 100, the first word's end, so the first 200 bytes bring them together
  // with the first word only.
  AddWord({100, 0, 2, 0, 30, 0});
  AddMark("m", 3, 100);
  AddMark("at the start", 10, 100);
  AddWord({100, 10, 15, 0, 30, 0});
  Feed(200);
  ASSERT_EQ(OfId(kMark).size(), 2u);
  EXPECT_EQ(OfId(kWord).size(), 1u);
  Feed(200);
  EXPECT_EQ(OfId(kMark).size(), 2u);
  EXPECT_EQ(OfId(kWord).size(), 2u);
}

TEST_F(BufferPump, SentenceAndSegmentEventsFollowTheirChanges) {
  struct Case {
    const char* what;
    Word second;
    std::vector<int> expected;  // events the second word brings before itself
  } cases[] = {
      {"same sentence and segment", {10, 6, 9, 0, 20, 0}, {}},
      {"the sentence end moves on", {10, 21, 25, 21, 30, 0}, {kSentence}},
      {"the segment changes alone", {10, 6, 9, 0, 20, 1}, {kSeg, kSentence}},
      {"both change", {10, 21, 25, 21, 30, 2}, {kSeg, kSentence}},
      {"the sentence end moves back", {10, 1, 3, 0, 10, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh rig per case starts from nLastSentenceEnd and nLastSegment of -1.
    PumpRig fixture;
    fixture.AddWord({10, 0, 5, 0, 20, 0});
    fixture.AddWord(c.second);
    // 40 bytes are 20 samples, covering both 10-sample words.
    fixture.Feed(40);
    std::vector<int> ids;
    for (const auto& [id, start] : fixture.SyncEvents()) ids.push_back(id);
    std::vector<int> expected = {kSentence, kWord};  // the first word opens the first sentence
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(kWord);
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(BufferPump, EveryMarkIsDeliveredOnceWhateverTheBlocking) {
  AddMark("first", 0, 0);
  for (int i = 0; i < 6; ++i) {
    // Each word spans 37 samples, and mark i sits at its end sample, 37 * (i + 1).
    AddWord({37, 10 * i + 1, 10 * i + 5, 0, 100, 0});
    AddMark("after" + std::to_string(i), 10 * i + 7, 37 * (i + 1));
  }
  // 13-byte blocks never line up with the 74 bytes of a word; 35 blocks give 455 bytes, past the
  // 444 the words need.
  for (int fed = 0; fed < 2 * 37 * 6; fed += 13) Feed(13);
  End();
  // The second end marker must bring nothing new.
  End();
  std::vector<std::string> names;
  for (const Event& mark : OfId(kMark)) names.push_back(mark.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "after0", "after1", "after2", "after3", "after4", "after5"}));
  EXPECT_EQ(OfId(kWord).size(), 6u);
  for (const MARK_ENTRY& mark : mark_entries_) EXPECT_EQ(mark.nIndex, -1) << mark.szName;
}

TEST_F(BufferPump, AMarkTheQueriesAlreadyConsumedIsNotDeliveredAgain) {
  AddMark("taken", 0, 0);
  AddMark("fresh", 1, 0);
  AddWord({10, 5, 8, 0, 20, 0});
  // The -1 the pump leaves on delivered marks is set by hand here, so the pump must skip this
  // mark.
  mark_entries_[0].nIndex = -1;
  Feed(20);
  ASSERT_EQ(OfId(kMark).size(), 1u);
  EXPECT_EQ(OfId(kMark)[0].name, "fresh");
}

TEST_F(BufferPump, TheEndMarkerReportsWordsAndMarksWhoseAudioFellShort) {
  AddWord({100, 0, 3, 0, 10, 0});
  AddMark("m", 5, 100);
  AddWord({100, 6, 9, 0, 10, 0});
  AddMark("last", 12, 200);
  // 150 bytes are 75 samples, short of the first word's 100.
  Feed(150);
  EXPECT_TRUE(OfId(kWord).empty());
  End();
  const std::vector<std::pair<int, int>> expected = {
      {kSentence, 0}, {kWord, 0}, {kMark, 5}, {kWord, 6}, {kMark, 12}};
  EXPECT_EQ(SyncEvents(), expected);
  // The end marker brings no audio event of its own.
  EXPECT_EQ(OfId(kAudio).size(), 1u);
}

TEST_F(BufferPump, TheLastBlockFlagDeliversAudioOnly) {
  AddWord({10, 0, 3, 0, 10, 0});
  // 26 bytes are 13 samples and would complete the 10-sample word, yet NXAPI_PUMP_LAST yields only
  // the audio event.
  nxapi_buffer_pump(voice_.get(), "abcdefghijklmnopqrstuvwxyz", 26, NXAPI_PUMP_LAST);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kAudio);
  EXPECT_EQ(events_[0].size, 26);
}

TEST_F(BufferPump, TheMaskAndTheOutputTypeChooseWhatIsDelivered) {
  struct Case {
    int mask;
    short outputType;
    std::set<int> expected;
  } cases[] = {
      {0xFFFF, NXAPI_OUTPUT_BUFFER, {kAudio, kSeg, kMark, kWord, kSentence}},
      {kAudio, NXAPI_OUTPUT_BUFFER, {kAudio}},
      {kAudio | kSeg, NXAPI_OUTPUT_BUFFER, {kAudio}},  // segments alone open no word pass
      {kWord, NXAPI_OUTPUT_BUFFER, {kWord}},
      {kMark, NXAPI_OUTPUT_BUFFER, {kMark}},
      {kSentence | kSeg, NXAPI_OUTPUT_BUFFER, {kSentence, kSeg}},
      {0, NXAPI_OUTPUT_BUFFER, {}},
      {0xFFFF, NXAPI_OUTPUT_FILE, {kAudio}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " output " << c.outputType);
    PumpRig fixture;
    fixture.voice_->nEventMask = static_cast<short>(c.mask);
    fixture.voice_->OutputType = c.outputType;
    fixture.AddWord({10, 0, 3, 0, 10, 0});
    fixture.AddMark("m", 4, 10);
    // The second word changes both sentence and segment, so segment and sentence events are
    // produced whenever the mask allows them.
    fixture.AddWord({10, 5, 8, 11, 20, 1});
    fixture.Feed(100);
    fixture.End();
    std::set<int> seen;
    for (const Event& event : fixture.events_) seen.insert(event.id);
    EXPECT_EQ(seen, c.expected);
  }
}

// Output at 8000 Hz from a 16000 Hz engine: every sample value the host
// sees is halved and rounded, and the word's bytes are counted at 8000 Hz.
TEST_F(BufferPump, AnOutputRatioScalesSampleValues) {
  // Halved, the word's 101 samples become 50.5, which rounds to 51, or 102 bytes, so 101 bytes
  // fall one short.
  voice_->dOutputRatio = 0.5;
  AddMark("m", 0, 101, 33);
  AddWord({101, 2, 6, 0, 10, 0});
  Feed(101);
  EXPECT_TRUE(OfId(kWord).empty());
  Feed(1);
  const std::vector<Event> words = OfId(kWord);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].size, 51);
  const std::vector<Event> marks = OfId(kMark);
  ASSERT_EQ(marks.size(), 1u);
  // Mark offsets are scaled the same way: 101 becomes 51 and 33 becomes 17, halves rounding up.
  EXPECT_EQ(marks[0].stream, 51);
  EXPECT_EQ(marks[0].buffer, 17);
  EXPECT_EQ(voice_->nSamplesReported, 51);
}

TEST_F(BufferPump, ALongMarkNameIsCutToTheEventField) {
  // Delivered by End alone, with no audio fed; the event keeps NXAPI_EVENT_STRING_SIZE - 1
  // characters and its NUL.
  AddMark(std::string(511, 'n'), 0, 0);
  AddWord({1, 2, 3, 0, 4, 0});
  End();
  const std::vector<Event> marks = OfId(kMark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].name, std::string(NXAPI_EVENT_STRING_SIZE - 1, 'n'));
}

class SmallRing : public BufferPump {
 protected:
  SmallRing() : BufferPump(4) {}
};

// The word cursor counts every word of the request while the ring comes
// round under it.
TEST_F(SmallRing, TheCursorFollowsTheRingRoundAndRound) {
  for (int i = 0; i < 11; ++i) {
    // Feeding 20 bytes after each word keeps the cursor within the four-entry ring while 11 words
    // pass through it.
    AddWord({10, 10 * i, 10 * i + 4, 0, 200, 0});
    Feed(20);
  }
  std::vector<int> starts;
  for (const Event& word : OfId(kWord)) starts.push_back(word.start);
  EXPECT_EQ(starts, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(voice_->nWordCursor, 11);
}

TEST_F(SmallRing, WordsTheRingNoLongerHoldsComeFromTheHistory) {
  // The history is attached before any word, so AddWord copies all six into it.
  voice_->pSyncHistory = nxsync_history_new(1.0);
  for (int i = 0; i < 6; ++i) AddWord({10, 10 * i, 10 * i + 4, 0, 200, 0});
  // 120 bytes cover all six words, although the ring holds only words 2 to 5; words 0 and 1 must
  // come from the history.
  Feed(120);
  std::vector<int> starts;
  for (const Event& word : OfId(kWord)) starts.push_back(word.start);
  EXPECT_EQ(starts, (std::vector<int>{0, 10, 20, 30, 40, 50}));
}

TEST_F(SmallRing, ACursorBehindTheRingIsFatalAndStopsThePump) {
  LogCapture log;
  // With no history, cursor 0 trails the ring, whose oldest word is now 2.
  for (int i = 0; i < 6; ++i) AddWord({10, 10 * i, 10 * i + 4, 0, 200, 0});
  Feed(120);
  EXPECT_TRUE(OfId(kWord).empty());
  EXPECT_EQ(voice_->nWordCursor, 0);
  // The fatal entry is logged exactly once, and no word event is delivered.
  EXPECT_EQ(log.Matching("variable [i] is out-of-range (0) pVoice->pSyncInfo->nWordNum(6)", NXAPI_LOG_FATAL).size(),
            1u);
}

}  // namespace

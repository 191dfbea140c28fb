// Synchronized feeding: players opened with an event mask write one block
// per sync entry and report each entry's events when its block starts to
// sound, with real play threads on the platform's test devices.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nxapi/nxapi_errors.h"
#include "nxplay_exports.h"
#include "nxplay_test_support.h"
#include "platform/thread.h"

namespace {

using namespace nxplay_test;

using NxplaySync = DeviceTest;

constexpr int16_t kAllEvents = 0x3F;
constexpr int16_t kWordsAndEnd = AUDIO_EVENT_WORD | AUDIO_EVENT_PLAY_END;

// A caller's sync table: a fixed ring of entries, filled as words come.
class SyncTable {
 public:
  explicit SyncTable(int capacity) : entries_(static_cast<size_t>(capacity)) {
    table_.pEntries = entries_.data();
    table_.nCapacity = capacity;
  }

  // Entry `index` covers `samples` of audio for the word [start, end) of
  // the sentence [sentenceStart, sentenceEnd).
  void Set(int index, int samples, int start, int end, int sentenceStart = 0,
           int sentenceEnd = 100, int segment = 0) {
    SYNC_ENTRY& entry = entries_[static_cast<size_t>(index)];
    entry.nSamples = samples;
    entry.nWordStart = start;
    entry.nWordEnd = end;
    entry.nSentenceStart = sentenceStart;
    entry.nSentenceEnd = sentenceEnd;
    entry.nSegment = segment;
  }
  SYNC_ENTRY& Entry(int index) { return entries_[static_cast<size_t>(index)]; }
  SYNC_TABLE* Filled(int wordNum) {
    table_.nWordNum = wordNum;
    return &table_;
  }

 private:
  std::vector<SYNC_ENTRY> entries_;
  SYNC_TABLE table_{};
};

class MarkTable {
 public:
  void Add(int textPos, const std::string& name, int streamOffset = 0, int bufferOffset = 0) {
    MARK_ENTRY mark{};
    mark.nTextPos = textPos;
    mark.nStreamOffset = streamOffset;
    mark.nBufferOffset = bufferOffset;
    std::memcpy(mark.szName, name.data(), std::min(name.size(), sizeof mark.szName));
    marks_.push_back(mark);
  }
  MARK_TABLE* Table() {
    table_.nCount = static_cast<int32_t>(marks_.size());
    table_.pEntries = marks_.data();
    return &table_;
  }

 private:
  std::vector<MARK_ENTRY> marks_;
  MARK_TABLE table_{};
};

int OpenSynchronized(int16_t mask, EventLog* events, int32_t notify = 0) {
  int32_t error = 0;
  return NXPlay_Open(&kMono16, 1, events, notify, mask, EventLog::Callback, &error);
}

int Play(int player, const std::vector<char>& pcm, SYNC_TABLE* sync,
         MARK_TABLE* marks = nullptr) {
  return NXPlay_Play(player, pcm.empty() ? nullptr : pcm.data(),
                     static_cast<int32_t>(pcm.size()), sync, marks);
}

int EndOfData(int player, SYNC_TABLE* sync) {
  return NXPlay_Play(player, nullptr, 0, sync, nullptr);
}

std::vector<char> Joined(std::initializer_list<const std::vector<char>*> pieces) {
  std::vector<char> all;
  for (const std::vector<char>* piece : pieces) all.insert(all.end(), piece->begin(), piece->end());
  return all;
}

// Event 16 per word as its block starts: the first word before the first
// block, each later one when the block before it is done. The last word the
// table holds is held back until the table grows past it, then until the
// end of data is confirmed.
TEST_F(NxplaySync, HoldsTheLastEntryBackUntilTheTableGrowsOrTheDataEnds) {
  const std::string path = CapturePath("sync_hold");
  UseDevice("wav:" + path + ",fast");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kWordsAndEnd, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(8);
  const std::vector<char> first = Tone(100, 1);
  const std::vector<char> second = Tone(200, 2);
  const std::vector<char> third = Tone(300, 3);
  table.Set(0, 100, 0, 4);
  table.Set(1, 200, 5, 9);
  const std::vector<char> firstTwo = Joined({&first, &second});
  ASSERT_EQ(Play(player, firstTwo, table.Filled(2)), 0);
  // Word 0 is written; its completion reports word 1, which stays unwritten.
  ASSERT_TRUE(events.WaitFor(2));
  platform::SleepMs(100);
  EXPECT_EQ(events.Ids(), (std::vector<int32_t>{16, 16}));
  table.Set(2, 300, 10, 14);
  ASSERT_EQ(Play(player, third, table.Filled(3)), 0);
  ASSERT_TRUE(events.WaitFor(3));
  platform::SleepMs(100);
  EXPECT_EQ(events.Ids(), (std::vector<int32_t>{16, 16, 16}));
  EXPECT_FALSE(notify.QuitSoFar());
  ASSERT_EQ(EndOfData(player, table.Filled(3)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  const std::vector<Recorded> sent = events.Events();
  ASSERT_EQ(sent.size(), 4u);
  for (int word = 0; word < 3; ++word) {
    EXPECT_EQ(sent[word].param.nTextStartOffset, word * 5);
    EXPECT_EQ(sent[word].param.nTextEndOffset, word * 5 + 4);
    EXPECT_EQ(sent[word].param.nBufferSize, (word + 1) * 100);
  }
  EXPECT_EQ(sent[3].id, AUDIO_EVENT_PLAY_END);
  EXPECT_EQ(sent[3].param.nError, 0);
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_CLOSE_ERROR);
  EXPECT_EQ(WavData(path), Joined({&first, &second, &third}));
}

class NxplaySyncEvents : public DeviceTest, public ::testing::WithParamInterface<const char*> {};

// Four words in two sentences and two segments, with marks before, inside
// and after them: each event comes once, in order, with its fields, on the
// play thread. A name longer than the event's field is cut on a character
// boundary; a phoneme count past the most an entry holds is not read past.
TEST_P(NxplaySyncEvents, ReportsEachEntryAsItsBlockStarts) {
  UseDevice(GetParam());
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kAllEvents, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(8);
  table.Set(0, 80, 0, 5, 0, 20, 0);
  table.Set(1, 80, 6, 11, 0, 20, 0);
  table.Set(2, 80, 12, 19, 0, 20, 1);
  table.Set(3, 80, 21, 26, 21, 40, 1);
  std::vector<PHONEME_ITEM> phonemes(NXAPI_MAX_PHONEMES_PER_WORD);
  table.Entry(0).pPhonemes = phonemes.data();
  table.Entry(0).nPhonemeNum = 300;
  table.Entry(1).pPhonemes = phonemes.data();
  table.Entry(1).nPhonemeNum = -5;
  MarkTable marks;
  marks.Add(0, "start", 11, 12);
  marks.Add(6, "inside");
  marks.Add(21, "second");
  // 254 bytes, a two-byte character across the cut, and no terminator.
  const std::string longName = std::string(254, 'a') + "\xC3\xA9" + std::string(300, 'b');
  marks.Add(50, longName);
  const std::vector<char> pcm = Tone(4 * 80, 5);
  ASSERT_EQ(Play(player, pcm, table.Filled(4), marks.Table()), 0);
  ASSERT_EQ(EndOfData(player, table.Filled(4)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  const std::vector<Recorded> sent = events.Events();
  std::vector<int32_t> ids;
  for (const Recorded& event : sent) ids.push_back(event.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 8, 32, 16, 8, 16, 4, 32, 16, 8, 32, 16, 8, 2}));
  ASSERT_EQ(sent.size(), 14u);
  for (const Recorded& event : sent) {
    EXPECT_NE(event.thread, std::this_thread::get_id());
    EXPECT_EQ(event.thread, sent[0].thread);
  }
  EXPECT_STREQ(sent[1].param.szStrValue, "start");
  EXPECT_EQ(sent[1].param.nTextStartOffset, 0);
  EXPECT_EQ(sent[1].param.nOffsetInStream, 11);
  EXPECT_EQ(sent[1].param.nOffsetInBuffer, 12);
  EXPECT_EQ(sent[2].param.nTextEndOffset, 20);
  EXPECT_STREQ(sent[4].param.szStrValue, "inside");
  EXPECT_EQ(sent[4].param.nTextEndOffset, 6);
  EXPECT_EQ(sent[7].param.nTextStartOffset, 0);  // a new segment restates its sentence
  EXPECT_EQ(sent[10].param.nTextStartOffset, 21);
  EXPECT_EQ(sent[10].param.nTextEndOffset, 40);
  EXPECT_EQ(sent[11].param.nTextStartOffset, 21);
  EXPECT_EQ(sent[11].param.nBufferSize, 80);
  EXPECT_EQ(std::string(sent[12].param.szStrValue), std::string(254, 'a'));
  EXPECT_EQ(sent[12].param.nTextStartOffset, 50);
}

INSTANTIATE_TEST_SUITE_P(Devices, NxplaySyncEvents, ::testing::Values("null,fast", "null"));

// A player in synchronized mode that is never given a sync table has no
// entry to write: its audio waits, and nothing finishes it but a close.
TEST_F(NxplaySync, WithoutATableNothingIsWritten) {
  const std::string path = CapturePath("sync_no_table");
  UseDevice("wav:" + path + ",fast");
  EventLog events;
  NotifyThread notify(5);
  const int player = OpenSynchronized(kAllEvents, &events, notify.Id());
  ASSERT_GT(player, 0);
  ASSERT_EQ(Play(player, Tone(400, 1), nullptr), 0);
  ASSERT_EQ(NXPlay_Play(player, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  SyncTable empty(0);
  ASSERT_EQ(EndOfData(player, empty.Filled(0)), 0);
  EXPECT_FALSE(notify.AwaitQuit());
  EXPECT_EQ(NXPlay_Close(player, 7), 0);
  EXPECT_EQ(events.Ids(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(events.Events().back().param.nError, 7);
  EXPECT_TRUE(WavData(path).empty());
}

// When the caller's ring starts again from the beginning, the entries past
// its new count complete the page before, and the next page begins. A
// completed page holds nothing back: its last word plays before the end
// of the data is known.
TEST_F(NxplaySync, ARestartedTableContinuesOnANewPage) {
  const std::string path = CapturePath("sync_pages");
  UseDevice("wav:" + path + ",fast");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kWordsAndEnd, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(2);
  const std::vector<char> first = Tone(100, 1);
  const std::vector<char> second = Tone(120, 2);
  const std::vector<char> third = Tone(140, 3);
  const std::vector<char> fourth = Tone(160, 4);
  table.Set(0, 100, 0, 4);
  table.Set(1, 120, 5, 9);
  ASSERT_EQ(Play(player, Joined({&first, &second}), table.Filled(2)), 0);
  ASSERT_TRUE(events.WaitFor(2));
  table.Set(0, 140, 10, 14);
  ASSERT_EQ(Play(player, third, table.Filled(1)), 0);
  table.Set(1, 160, 15, 19);
  ASSERT_EQ(Play(player, fourth, table.Filled(2)), 0);
  // Word 1 closes page 0, word 2 opens page 1 and is done before the end
  // of data: word 3 is reported, and only word 3 waits.
  ASSERT_TRUE(events.WaitFor(4));
  platform::SleepMs(50);
  EXPECT_FALSE(notify.QuitSoFar());
  ASSERT_EQ(EndOfData(player, table.Filled(2)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  const std::vector<Recorded> sent = events.Events();
  ASSERT_EQ(sent.size(), 5u);
  for (int word = 0; word < 4; ++word) {
    EXPECT_EQ(sent[word].id, AUDIO_EVENT_WORD);
    EXPECT_EQ(sent[word].param.nTextStartOffset, word * 5) << word;
  }
  EXPECT_EQ(WavData(path), Joined({&first, &second, &third, &fourth}));
}

// A caller whose table grows between calls: the page grows with it, so
// the words past the first size still have a place and their audio plays.
TEST_F(NxplaySync, AGrowingTableGrowsItsPage) {
  const std::string path = CapturePath("sync_grown");
  UseDevice("wav:" + path + ",fast");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kWordsAndEnd, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable small(2);
  small.Set(0, 100, 0, 4);
  small.Set(1, 120, 5, 9);
  const std::vector<char> first = Tone(100, 1);
  const std::vector<char> second = Tone(120, 2);
  const std::vector<char> third = Tone(140, 3);
  ASSERT_EQ(Play(player, Joined({&first, &second}), small.Filled(2)), 0);
  SyncTable large(6);
  large.Set(0, 100, 0, 4);
  large.Set(1, 120, 5, 9);
  large.Set(2, 140, 10, 14);
  ASSERT_EQ(Play(player, third, large.Filled(3)), 0);
  ASSERT_EQ(EndOfData(player, large.Filled(3)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  EXPECT_EQ(events.Ids(), (std::vector<int32_t>{16, 16, 16, 2}));
  EXPECT_EQ(WavData(path), Joined({&first, &second, &third}));
}

// A stop drops what is queued and returns what the device holds; the
// completions that follow finish the player by itself.
TEST_F(NxplaySync, StopDiscardsTheQueueAndThePlayerFinishes) {
  UseDevice("null");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kWordsAndEnd, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(8);
  for (int word = 0; word < 4; ++word) table.Set(word, kRate, word * 5, word * 5 + 4);
  ASSERT_EQ(Play(player, Tone(4 * kRate, 1), table.Filled(4)), 0);
  ASSERT_TRUE(events.WaitFor(1));  // the first word is playing
  EXPECT_EQ(NXPlay_Stop(player), 0);
  ASSERT_TRUE(notify.AwaitQuit());  // within the bound, well before the four seconds queued
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_CLOSE_ERROR);
  EXPECT_EQ(events.Events().back().id, AUDIO_EVENT_PLAY_END);
}

// A stop before anything was written finishes the player all the same.
// Its stop request stays with the slot until the slot is reused: the next
// player, given the same slot, plays normally.
TEST_F(NxplaySync, AStoppedPlayersSlotIsReusedClean) {
  UseDevice("null,fast");
  EventLog stoppedEvents;
  NotifyThread notifyStopped;
  const int stopped = OpenSynchronized(kWordsAndEnd, &stoppedEvents, notifyStopped.Id());
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(Play(stopped, Tone(100, 1), nullptr), 0);  // no table: nothing is written
  EXPECT_EQ(NXPlay_Stop(stopped), 0);
  ASSERT_TRUE(notifyStopped.AwaitQuit());
  EXPECT_EQ(NXPlay_Close(stopped, 0), NXPLAY_CLOSE_ERROR);
  EXPECT_EQ(stoppedEvents.Ids(), (std::vector<int32_t>{2}));

  const std::string path = CapturePath("sync_after_stop");
  UseDevice("wav:" + path + ",fast");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kWordsAndEnd, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(4);
  table.Set(0, 100, 0, 4);
  const std::vector<char> pcm = Tone(100, 2);
  ASSERT_EQ(Play(player, pcm, table.Filled(1)), 0);
  ASSERT_EQ(EndOfData(player, table.Filled(1)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  EXPECT_EQ(events.Ids(), (std::vector<int32_t>{16, 2}));
  EXPECT_EQ(WavData(path), pcm);
}

std::atomic<int> g_allocations{0};
std::atomic<int> g_frees{0};

void* CountingMalloc(size_t size) {
  ++g_allocations;
  return std::malloc(size);
}

void* CountingCalloc(size_t count, size_t size) {
  ++g_allocations;
  return std::calloc(count, size);
}

void CountingFree(void* pointer) {
  if (pointer != nullptr) ++g_frees;
  std::free(pointer);
}

// Pages, marks, carried-over PCM and blocks all come from the caller's
// hooks and all go back once the player has finished.
TEST_F(NxplaySync, EveryAllocationGoesBackThroughTheHooks) {
  g_allocations = 0;
  g_frees = 0;
  NXPlay_SetExternalMemoryFunc(CountingMalloc, CountingCalloc, nullptr, CountingFree);
  UseDevice("null,fast");
  EventLog events;
  NotifyThread notify;
  const int player = OpenSynchronized(kAllEvents, &events, notify.Id());
  ASSERT_GT(player, 0);
  SyncTable table(2);
  MarkTable marks;
  marks.Add(3, "m");
  table.Set(0, 50, 0, 2);
  table.Set(1, 70, 3, 5);
  ASSERT_EQ(Play(player, Tone(60, 1), table.Filled(2), marks.Table()), 0);
  ASSERT_EQ(Play(player, Tone(60, 2), table.Filled(2), marks.Table()), 0);
  table.Set(0, 30, 6, 8);
  ASSERT_EQ(Play(player, Tone(30, 3), table.Filled(1), marks.Table()), 0);
  ASSERT_EQ(EndOfData(player, table.Filled(1)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  NXPlay_SetExternalMemoryFunc(nullptr, nullptr, nullptr, nullptr);
  EXPECT_GT(g_allocations.load(), 0);
  EXPECT_EQ(g_frees.load(), g_allocations.load());
}

}  // namespace

namespace nxplay_test {
namespace {

// A host whose word callback needs another thread to reach the library
// (here: to ask about a player that does not exist) before it returns.
// With the library lock held around the callback, that thread could
// never get in.
struct CallingHost {
  std::atomic<int> words{0};
  std::atomic<int> reached{0};
  std::atomic<int> blocked{0};

  static void Callback(void* user, int32_t id, EVENT_PARAM*) {
    auto* host = static_cast<CallingHost*>(user);
    // The first word is announced by the feeder before the first block is
    // written, the later ones when the block before them is done: both
    // paths must have let go of the lock.
    if (id != AUDIO_EVENT_WORD) return;
    ++host->words;
    std::atomic<bool> done{false};
    std::thread other([&done] {
      NXPlay_Pause(-12345);
      done = true;
    });
    for (int waited = 0; waited < 200 && !done; ++waited) platform::SleepMs(10);
    (done ? host->reached : host->blocked)++;
    other.join();  // returns once the library is free again, either way
  }
};

TEST_F(NxplaySync, EventCallbacksRunWithoutTheLibraryLock) {
  UseDevice("null,fast");
  CallingHost host;
  NotifyThread notify;
  int32_t error = 0;
  const int player = NXPlay_Open(&kMono16, 1, &host, notify.Id(), kWordsAndEnd, CallingHost::Callback, &error);
  ASSERT_GT(player, 0);
  SyncTable table(4);
  for (int word = 0; word < 3; ++word) table.Set(word, 100, word * 5, word * 5 + 4);
  ASSERT_EQ(Play(player, Tone(300, 1), table.Filled(3)), 0);
  ASSERT_EQ(EndOfData(player, table.Filled(3)), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  NXPlay_Close(player, 0);
  EXPECT_EQ(host.reached.load(), 3);
  EXPECT_EQ(host.blocked.load(), 0);
}

}  // namespace
}  // namespace nxplay_test

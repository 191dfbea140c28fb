// The playback library with real play threads on the platform's test
// devices: paced or fast `null` and `wav:` sinks chosen through
// LORVANE_AUDIO_DEVICE when a player opens its device.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "nxapi/nxapi_errors.h"
#include "nxplay_exports.h"
#include "nxplay_test_support.h"
#include "platform/thread.h"

namespace {

using namespace nxplay_test;

using NxplayErrors = DeviceTest;
using NxplayOpen = DeviceTest;
using NxplayPlain = DeviceTest;
using NxplayPriority = DeviceTest;
using NxplayMemory = DeviceTest;

int OpenPlain(int32_t notify, int16_t priority = 1, int32_t* error = nullptr,
              EventLog* events = nullptr) {
  int32_t ignored = 0;
  return NXPlay_Open(&kMono16, priority, events, notify, 0,
                     events != nullptr ? EventLog::Callback : nullptr,
                     error != nullptr ? error : &ignored);
}

int Play(int player, const std::vector<char>& pcm) {
  return NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr);
}

struct LogLine {
  std::string header;
  std::string message;
  int level;
};

std::vector<LogLine> g_logLines;

void RecordLog(const char* header, const char* message, int level, void* /*user*/) {
  g_logLines.push_back({header, message, level});
}

TEST(NxplayVersion, IsVersionCommaBuildDateInAClearedBuffer) {
  char buffer[120];
  std::memset(buffer, 'x', sizeof buffer);
  const int written = NXPlay_GetVersion(buffer);
  // The library's own build date: the test may have been compiled on
  // another day (a build that crosses midnight), so only its form is known.
  const std::regex version_and_date(R"(4\.5\.0\.22, [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4})");
  EXPECT_TRUE(std::regex_match(std::string(buffer), version_and_date)) << buffer;
  EXPECT_EQ(written, static_cast<int>(std::strlen(buffer)));
  for (int i = written; i < 100; ++i) ASSERT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(buffer[100], 'x');  // nothing beyond the 100 bytes is touched
}

TEST_F(NxplayErrors, UnknownPlayersAndEmptyCallsGiveTheirCodes) {
  UseDevice("null,fast");
  const int player = OpenPlain(0);
  ASSERT_GT(player, 0);
  const char pcm[4] = {};
  const int unknown = player + 100000;
  EXPECT_EQ(NXPlay_Play(unknown, pcm, 4, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  EXPECT_EQ(NXPlay_Stop(unknown), NXPLAY_STOP_ERROR);
  EXPECT_EQ(NXPlay_Pause(unknown), NXPLAY_PAUSE_ERROR);
  EXPECT_EQ(NXPlay_Restart(unknown), NXPLAY_RESTART_ERROR);
  EXPECT_EQ(NXPlay_Close(unknown, 0), NXPLAY_CLOSE_ERROR);
  EXPECT_EQ(NXPlay_Close(-1, 0), NXPLAY_CLOSE_ERROR);
  // Nothing at all to do is refused; an end-of-data mark alone is not.
  EXPECT_EQ(NXPlay_Play(player, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  SYNC_TABLE table{};
  EXPECT_EQ(NXPlay_Play(player, nullptr, 0, &table, nullptr), 0);
  EXPECT_EQ(NXPlay_Pause(player), 0);
  EXPECT_EQ(NXPlay_Restart(player), 0);
  EXPECT_EQ(NXPlay_Close(player, 0), 0);
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_INIT_ERROR);  // the last close uninitializes
}

// A call that claims data it does not point to is refused as a whole: the
// PCM that came with it is not queued either.
TEST_F(NxplayErrors, MalformedCallsAreRefusedWholeAndLoseNothing) {
  const std::string path = CapturePath("malformed");
  UseDevice("wav:" + path + ",fast");
  NotifyThread notify;
  const int player = OpenPlain(notify.Id());
  ASSERT_GT(player, 0);
  const std::vector<char> refused = Tone(160, 1);
  const int32_t bytes = static_cast<int32_t>(refused.size());
  const SYNC_TABLE noEntries = {nullptr, 1, 4, 0, 0};
  const SYNC_TABLE negativeCapacity = {nullptr, 0, -1, 0, 0};
  const MARK_TABLE noMarks = {2, nullptr, 0, 0};
  struct Case {
    const char* name;
    const void* pcm;
    const SYNC_TABLE* sync;
    const MARK_TABLE* marks;
  };
  for (const Case& bad : {Case{"pcm missing", nullptr, nullptr, nullptr},
                          Case{"sync entries missing", refused.data(), &noEntries, nullptr},
                          Case{"negative capacity", refused.data(), &negativeCapacity, nullptr},
                          Case{"marks missing", refused.data(), nullptr, &noMarks}}) {
    EXPECT_EQ(NXPlay_Play(player, bad.pcm, bytes, bad.sync, bad.marks), NXPLAY_PLAY_ERROR)
        << bad.name;
  }
  const std::vector<char> accepted = Tone(160, 2);
  ASSERT_EQ(Play(player, accepted), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  EXPECT_EQ(WavData(path), accepted);
}

TEST_F(NxplayOpen, RefusesAMissingFormat) {
  UseDevice("null,fast");
  int32_t error = 0;
  EXPECT_EQ(NXPlay_Open(nullptr, 1, nullptr, 0, 0, nullptr, &error), -1);
  EXPECT_EQ(error, 11);  // an invalid parameter in the device's error table
}

// Both log lines, event 256 on the opener's own thread whatever the mask,
// and the slot free again for the next player.
TEST_F(NxplayOpen, DeviceFailureReportsOnTheCallersThreadAndFreesTheSlot) {
  UseDevice("bogus");
  g_logLines.clear();
  NXPlay_InitLogger(RecordLog, NXAPI_LOG_ERROR, nullptr);
  EventLog events;
  int32_t error = 0;
  EXPECT_EQ(OpenPlain(0, 1, &error, &events), -1);
  NXPlay_InitLogger(nullptr, NXAPI_LOG_NONE, nullptr);
  EXPECT_NE(error, 0);
  const std::vector<Recorded> sent = events.Events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, AUDIO_EVENT_FAILURE);
  EXPECT_EQ(sent[0].param.nError, error);
  EXPECT_EQ(sent[0].thread, std::this_thread::get_id());
  ASSERT_EQ(g_logLines.size(), 2u);
  EXPECT_EQ(g_logLines[0].level, NXAPI_LOG_FATAL);
  EXPECT_EQ(g_logLines[0].message,
            "Audio_Open4Play : waveOutOpen has error = " + std::to_string(error));
  EXPECT_EQ(g_logLines[0].header.rfind("[FATAL] nxplay_device.cpp:", 0), 0u);
  EXPECT_EQ(g_logLines[1].level, NXAPI_LOG_ERROR);
  EXPECT_EQ(g_logLines[1].message,
            "PlayThreadProc : Audio_Open4Play has error = " + std::to_string(error));
  EXPECT_EQ(g_logLines[1].header.rfind("[ERROR] nxplay_thread.cpp:", 0), 0u);
  UseDevice("null,fast");
  const int player = OpenPlain(0);
  ASSERT_GT(player, 0);
  EXPECT_EQ(NXPlay_Close(player, 0), 0);
}

// Pieces handed over faster than they play are each written and played in
// order; the player then ends by itself and tells the notify thread.
TEST_F(NxplayPlain, PlaysEveryPieceAndFinishesByItself) {
  const std::string path = CapturePath("plain");
  UseDevice("wav:" + path);
  EventLog events;
  NotifyThread notify;
  const int player = OpenPlain(notify.Id(), 1, nullptr, &events);
  ASSERT_GT(player, 0);
  std::vector<char> expected;
  for (int piece = 0; piece < 3; ++piece) {
    const std::vector<char> pcm = Tone(kRate / 10, piece);
    ASSERT_EQ(Play(player, pcm), 0);
    expected.insert(expected.end(), pcm.begin(), pcm.end());
  }
  ASSERT_EQ(NXPlay_Play(player, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  ASSERT_TRUE(notify.AwaitQuit());
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_CLOSE_ERROR);
  EXPECT_EQ(WavData(path), expected);
  EXPECT_TRUE(events.Events().empty());  // a zero mask wants no events
}

TEST_F(NxplayPlain, PauseHoldsTheAudioAndRestartLosesNothing) {
  const std::string path = CapturePath("pause");
  UseDevice("wav:" + path);
  NotifyThread notify;
  const int player = OpenPlain(notify.Id());
  ASSERT_GT(player, 0);
  const std::vector<char> pcm = Tone(kRate / 5, 9);
  ASSERT_EQ(NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr), 0);
  EXPECT_EQ(NXPlay_Pause(player), 0);
  platform::SleepMs(300);  // longer than the audio: only the pause keeps it alive
  EXPECT_EQ(NXPlay_Play(player, pcm.data(), 2, nullptr, nullptr), 0);
  EXPECT_EQ(NXPlay_Restart(player), 0);
  ASSERT_TRUE(notify.AwaitQuit());
  std::vector<char> expected = pcm;
  expected.insert(expected.end(), pcm.begin(), pcm.begin() + 2);
  EXPECT_EQ(WavData(path), expected);
}

TEST_F(NxplayPlain, StopDiscardsTheQueueAndThePlayerFinishes) {
  UseDevice("null");
  NotifyThread notify;
  const int player = OpenPlain(notify.Id());
  ASSERT_GT(player, 0);
  const std::vector<char> pcm = Tone(kRate, 3);  // one second per piece
  for (int piece = 0; piece < 20; ++piece) {
    ASSERT_EQ(NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr),
              0);
  }
  EXPECT_EQ(NXPlay_Stop(player), 0);
  ASSERT_TRUE(notify.AwaitQuit());  // within ten seconds, of the twenty queued
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_CLOSE_ERROR);
}

TEST_F(NxplayPlain, CloseEndsAPlayingPlayer) {
  UseDevice("null");
  NotifyThread notify(5);
  const int player = OpenPlain(notify.Id());
  ASSERT_GT(player, 0);
  const std::vector<char> pcm = Tone(kRate * 5, 4);
  ASSERT_EQ(NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr), 0);
  EXPECT_EQ(NXPlay_Close(player, 7), 0);
  EXPECT_EQ(NXPlay_Close(player, 0), NXPLAY_INIT_ERROR);
  // Closed, not finished: the notify thread is not told.
  EXPECT_FALSE(notify.AwaitQuit());
}

// An open player with nothing to play, or waiting for a paced device, sleeps:
// a thread that polled its queue would use about as much CPU as wall time.
TEST_F(NxplayPlain, AnOpenPlayerSleepsWhileItWaits) {
  UseDevice("null");
  const int player = OpenPlain(0);
  ASSERT_GT(player, 0);
  const std::vector<char> pcm = Tone(kRate / 5, 6);
  const std::clock_t before = std::clock();
  platform::SleepMs(200);  // idle
  ASSERT_EQ(NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr), 0);
  platform::SleepMs(100);  // playing on a paced device
  const double cpuSeconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(cpuSeconds, 0.1);
  EXPECT_EQ(NXPlay_Close(player, 0), 0);
}

// Priority-0 players take turns in order of opening: the second, though its
// audio is much shorter, is not heard until the first has finished.
TEST_F(NxplayPriority, QueuedPlayersTakeTurns) {
  const std::string first = CapturePath("turn1");
  const std::string second = CapturePath("turn2");
  NotifyThread notifyFirst;
  NotifyThread notifySecond;
  UseDevice("wav:" + first);
  const int playerFirst = OpenPlain(notifyFirst.Id(), 0);
  UseDevice("wav:" + second);
  const int playerSecond = OpenPlain(notifySecond.Id(), 0);
  ASSERT_GT(playerFirst, 0);
  ASSERT_GT(playerSecond, 0);
  const std::vector<char> longPcm = Tone(kRate * 3 / 10, 1);
  const std::vector<char> shortPcm = Tone(kRate / 20, 2);
  ASSERT_EQ(NXPlay_Play(playerSecond, shortPcm.data(), static_cast<int32_t>(shortPcm.size()),
                        nullptr, nullptr),
            0);
  ASSERT_EQ(NXPlay_Play(playerFirst, longPcm.data(), static_cast<int32_t>(longPcm.size()), nullptr,
                        nullptr),
            0);
  ASSERT_TRUE(notifyFirst.AwaitQuit());
  ASSERT_TRUE(notifySecond.AwaitQuit());
  EXPECT_LT(notifyFirst.QuitOrder(), notifySecond.QuitOrder());
  EXPECT_EQ(WavData(first), longPcm);
  EXPECT_EQ(WavData(second), shortPcm);
}

// An open priority-2 player holds the playing priority-0 player paused;
// closing it lets the paused audio finish, with nothing lost.
TEST_F(NxplayPriority, APriorityPlayerPausesQueuedOnesUntilItCloses) {
  const std::string path = CapturePath("paused_by_priority");
  UseDevice("wav:" + path);
  NotifyThread notifyQueued;
  const int queued = OpenPlain(notifyQueued.Id(), 0);
  ASSERT_GT(queued, 0);
  const std::vector<char> pcm = Tone(kRate / 5, 7);
  ASSERT_EQ(NXPlay_Play(queued, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr), 0);
  UseDevice("null");
  const int priority = OpenPlain(0, 2);
  ASSERT_GT(priority, 0);
  platform::SleepMs(500);  // more than twice the queued player's audio
  EXPECT_FALSE(notifyQueued.QuitSoFar());
  EXPECT_EQ(NXPlay_Close(priority, 0), 0);
  ASSERT_TRUE(notifyQueued.AwaitQuit());
  EXPECT_EQ(WavData(path), pcm);
}

std::atomic<int> g_hookAllocations{0};
std::atomic<int> g_hookFrees{0};

void* CountingCalloc(size_t count, size_t size) {
  ++g_hookAllocations;
  return std::calloc(count, size);
}

void* CountingMalloc(size_t size) {
  ++g_hookAllocations;
  return std::malloc(size);
}

void CountingFree(void* pointer) {
  ++g_hookFrees;
  std::free(pointer);
}

// Queue nodes, PCM copies and blocks all go through the caller's hooks, and
// every allocation is given back once the player has finished.
TEST_F(NxplayMemory, AllocationsGoThroughTheHooksAndAreAllReturned) {
  g_hookAllocations = 0;
  g_hookFrees = 0;
  NXPlay_SetExternalMemoryFunc(CountingMalloc, CountingCalloc, nullptr, CountingFree);
  UseDevice("null");
  NotifyThread notify;
  const int player = OpenPlain(notify.Id());
  ASSERT_GT(player, 0);
  const std::vector<char> pcm = Tone(kRate / 20, 5);
  for (int piece = 0; piece < 3; ++piece) {
    ASSERT_EQ(NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), nullptr, nullptr),
              0);
  }
  EXPECT_TRUE(notify.AwaitQuit());
  // The thread frees its last block before it tells the notify thread.
  NXPlay_SetExternalMemoryFunc(nullptr, nullptr, nullptr, nullptr);
  EXPECT_GE(g_hookAllocations.load(), 3 * 2);
  EXPECT_EQ(g_hookFrees.load(), g_hookAllocations.load());
}

// Idle players sleep, so a full table costs no CPU; one more is refused
// with a documented error, and everything comes back on close.
TEST_F(NxplayOpen, AFullTableRefusesTheNextPlayer) {
  UseDevice("null");
  std::vector<int> players;
  for (int i = 0; i < 1024; ++i) {
    const int player = OpenPlain(0);
    ASSERT_GT(player, 0) << i;
    players.push_back(player);
  }
  int32_t error = 0;
  EXPECT_EQ(OpenPlain(0, 1, &error), -1);
  EXPECT_EQ(error, NXPLAY_OPEN_ERROR_TABLE_FULL);
  for (int player : players) EXPECT_EQ(NXPlay_Close(player, 0), 0);
  const int again = OpenPlain(0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(NXPlay_Close(again, 0), 0);
}

}  // namespace

// CPU time of a player's play thread per second of audio played on the
// paced `null` device, for plain and synchronized feeding, and while idle.
//
// Peers measured in the same run: the device's own thread (which wakes
// every 10 ms chunk to pace the audio) and a thread that polls its message
// queue without sleeping, as a play thread that never blocks would (about
// one CPU second per second). Thread CPU times come from
// /proc/self/task/<tid>/schedstat (nanoseconds on the CPU).
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "nxplay_exports.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

namespace {

constexpr int kRate = 16000;
constexpr PLAY_FORMAT kMono16 = {1, 16, kRate, -1};
constexpr int kPieceMs = 100;
constexpr int kQueuedMs = 2500;   // more than is measured, so the player never runs dry
constexpr int kMeasuredMs = 2000;

std::set<int> TaskIds() {
  std::set<int> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    }
    closedir(tasks);
  }
  return ids;
}

double CpuSeconds(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  unsigned long long nanos = 0;
  in >> nanos;
  return static_cast<double>(nanos) / 1e9;
}

// The play thread starts first and opens the device, whose thread starts
// after it: of the two new tasks, the lower id is the play thread.
struct PlayerTasks {
  int play = 0;
  int device = 0;
};

PlayerTasks NewTasks(const std::set<int>& before) {
  std::vector<int> added;
  for (int id : TaskIds()) {
    if (before.count(id) == 0) added.push_back(id);
  }
  std::sort(added.begin(), added.end());
  PlayerTasks tasks;
  if (added.size() >= 2) tasks = {added[0], added[1]};
  return tasks;
}

void NoEvents(void*, int32_t, EVENT_PARAM*) {}

void QueuePlain(int player) {
  const std::vector<char> piece(kRate * 2 * kPieceMs / 1000, 1);
  for (int at = 0; at < kQueuedMs; at += kPieceMs) {
    NXPlay_Play(player, piece.data(), static_cast<int32_t>(piece.size()), nullptr, nullptr);
  }
}

void QueueSynchronized(int player) {
  const int words = kQueuedMs / kPieceMs;
  std::vector<SYNC_ENTRY> entries(static_cast<size_t>(words) + 8);
  for (int word = 0; word < words; ++word) {
    entries[static_cast<size_t>(word)].nSamples = kRate * kPieceMs / 1000;
    entries[static_cast<size_t>(word)].nWordStart = word * 5;
    entries[static_cast<size_t>(word)].nWordEnd = word * 5 + 4;
  }
  SYNC_TABLE table{entries.data(), words, static_cast<int32_t>(entries.size()), 0, 0};
  const std::vector<char> pcm(static_cast<size_t>(kRate) * 2 * kQueuedMs / 1000, 1);
  NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), &table, nullptr);
  NXPlay_Play(player, nullptr, 0, &table, nullptr);
}

struct Usage {
  double play;
  double device;
};

// CPU seconds per second of `measuredMs` while the player plays (or idles).
Usage Measure(int16_t mask, void (*queue)(int), int measuredMs) {
  const std::set<int> before = TaskIds();
  int32_t error = 0;
  const int player = NXPlay_Open(&kMono16, 1, nullptr, 0, mask, mask != 0 ? NoEvents : nullptr,
                                 &error);
  if (player <= 0) {
    std::fprintf(stderr, "NXPlay_Open failed: %d\n", error);
    std::exit(1);
  }
  const PlayerTasks tasks = NewTasks(before);
  const double playStart = CpuSeconds(tasks.play);
  const double deviceStart = CpuSeconds(tasks.device);
  if (queue != nullptr) queue(player);
  platform::SleepMs(static_cast<uint32_t>(measuredMs));
  const Usage usage{(CpuSeconds(tasks.play) - playStart) * 1000 / measuredMs,
                    (CpuSeconds(tasks.device) - deviceStart) * 1000 / measuredMs};
  NXPlay_Close(player, 0);
  return usage;
}

// A thread that looks at its queue again at once whenever it is empty.
double SpinningPeer(int measuredMs) {
  std::atomic<bool> stop{false};
  std::atomic<int> tid{0};
  auto spinner = platform::Thread::CreateSuspended([&] {
    tid = static_cast<int>(gettid());
    platform::Message message;
    while (!stop) platform::PeekThreadMessage(&message, false);
    return 0u;
  });
  spinner->Resume();
  while (tid == 0) platform::SleepMs(1);
  const double start = CpuSeconds(tid);
  platform::SleepMs(static_cast<uint32_t>(measuredMs));
  const double used = (CpuSeconds(tid) - start) * 1000 / measuredMs;
  stop = true;
  spinner->Join();
  return used;
}

void Report(const char* name, const Usage& usage, double spinning) {
  std::printf("%-14s play thread %.5f CPU s per audio s | device thread %.5f (ratio %.2f) |"
              " spinning peer %.3f (ratio %.4f)\n",
              name, usage.play, usage.device,
              usage.device > 0 ? usage.play / usage.device : 0.0, spinning,
              spinning > 0 ? usage.play / spinning : 0.0);
}

}  // namespace

int main() {
  lorvane::test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "null");
  const double spinning = SpinningPeer(300);
  Report("plain", Measure(0, QueuePlain, kMeasuredMs), spinning);
  Report("synchronized", Measure(AUDIO_EVENT_WORD, QueueSynchronized, kMeasuredMs), spinning);
  Report("idle (open)", Measure(0, nullptr, 1000), spinning);
  std::printf("target: at most 0.01 CPU s per audio s for the play thread\n");
  return 0;
}

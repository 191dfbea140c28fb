// Two latencies of a synchronized player, against the bare message hop of
// the platform layer (post to a thread waiting for messages, that thread
// wakes) measured in the same run:
//
//  - NXPlay_Play on an idle open player until the block it releases reaches
//    the device: the device is `wav:<fifo>,fast`, and a reader thread takes
//    the time when the block's bytes come out of the FIFO (so the figure
//    also holds the device thread's and the reader's wake-ups);
//  - a block's done notice until the event of the entry that starts with
//    it: a notice is posted to the play thread as the device would, and the
//    word event's callback takes the time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scoped_env.h"
#include "nxplay_exports.h"
#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 16000;
constexpr PLAY_FORMAT kMono16 = {1, 16, kRate, -1};
constexpr int kRounds = 300;
constexpr int kWarmUp = 5;
constexpr int kEntrySamples = 80;  // 5 ms, 160 bytes

double Micros(Clock::duration elapsed) {
  return std::chrono::duration<double, std::micro>(elapsed).count();
}

struct Stats {
  double median;
  double p99;
};

Stats Summarize(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// The peer: one message from this thread to a thread sleeping in WaitMessage.
Stats MessageHop() {
  std::atomic<int64_t> woke{0};
  auto sleeper = platform::Thread::CreateSuspended([&] {
    platform::Message message;
    for (;;) {
      platform::WaitThreadMessage(platform::kInfinite);
      platform::PeekThreadMessage(&message, true);
      if (message.message == platform::kMessageQuit) return 0u;
      woke = Clock::now().time_since_epoch().count();
    }
  });
  sleeper->Resume();
  std::vector<double> samples;
  for (int round = 0; round < kRounds; ++round) {
    platform::SleepMs(1);
    woke = 0;
    const Clock::time_point sent = Clock::now();
    platform::PostToThread(sleeper->Id(), platform::kMessageUser, 0, 0);
    while (woke == 0) std::this_thread::yield();
    samples.push_back(Micros(Clock::duration(woke.load()) - sent.time_since_epoch()));
  }
  platform::PostToThread(sleeper->Id(), platform::kMessageQuit, 0, 0);
  sleeper->Join();
  return Summarize(samples);
}

// Reads the FIFO and notes when the running byte count passes each mark.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : thread_([this, path] {
          const int fd = open(path.c_str(), O_RDONLY);
          char buffer[4096];
          for (long got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
            std::lock_guard lock(mutex_);
            bytes_ += static_cast<size_t>(got);
            arrived_ = Clock::now();
            changed_.notify_all();
          }
          if (fd >= 0) close(fd);
        }) {}
  ~FifoReader() { thread_.join(); }

  size_t BytesSoFar() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  Clock::time_point WaitForBytes(size_t bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return bytes_ >= bytes; });
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t bytes_ = 0;
  Clock::time_point arrived_;
  std::thread thread_;
};

void NoEvents(void*, int32_t, EVENT_PARAM*) {}

std::vector<SYNC_ENTRY> Words(int count, int samples) {
  std::vector<SYNC_ENTRY> entries(static_cast<size_t>(count));
  for (int word = 0; word < count; ++word) {
    entries[static_cast<size_t>(word)].nSamples = samples;
    entries[static_cast<size_t>(word)].nWordStart = word * 5;
    entries[static_cast<size_t>(word)].nWordEnd = word * 5 + 4;
  }
  return entries;
}

// Each round hands over one more word: the word before it, held back until
// now, is written at once.
Stats PlayToDevice() {
  const std::string fifo = "/tmp/nxplay_latency_" + std::to_string(getpid()) + ".fifo";
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    std::perror("mkfifo");
    std::exit(1);
  }
  lorvane::test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "wav:" + fifo + ",fast");
  std::vector<double> samples;
  {
    FifoReader reader(fifo);
    int32_t error = 0;
    const int player = NXPlay_Open(&kMono16, 1, nullptr, 0, AUDIO_EVENT_WORD, NoEvents, &error);
    // The file's header is written, in one piece, when the device opens.
    reader.WaitForBytes(1);
    const size_t headerBytes = reader.BytesSoFar();
    std::vector<SYNC_ENTRY> entries = Words(kRounds + 2, kEntrySamples);
    SYNC_TABLE table{entries.data(), 1, static_cast<int32_t>(entries.size()), 0, 0};
    const std::vector<char> word(kEntrySamples * 2, 3);
    NXPlay_Play(player, word.data(), static_cast<int32_t>(word.size()), &table, nullptr);
    for (int round = 1; round <= kRounds; ++round) {
      platform::SleepMs(1);  // the player is idle again
      table.nWordNum = round + 1;
      const Clock::time_point handed = Clock::now();
      NXPlay_Play(player, word.data(), static_cast<int32_t>(word.size()), &table, nullptr);
      const Clock::time_point heard =
          reader.WaitForBytes(headerBytes + word.size() * static_cast<size_t>(round));
      if (round > kWarmUp) samples.push_back(Micros(heard - handed));
    }
    NXPlay_Close(player, 0);
  }
  unlink(fifo.c_str());
  return Summarize(samples);
}

struct EventClock {
  std::mutex mutex;
  std::condition_variable changed;
  int words = 0;
  Clock::time_point last;
};

void NoteWord(void* user, int32_t id, EVENT_PARAM*) {
  auto* clock = static_cast<EventClock*>(user);
  if (id != AUDIO_EVENT_WORD) return;
  std::lock_guard lock(clock->mutex);
  ++clock->words;
  clock->last = Clock::now();
  clock->changed.notify_all();
}

// One long first word plays on a paced device while done notices for
// blocks the player does not know are posted to it: each is counted and
// moves the event cursor one word on, as a real notice would.
Stats DoneToEvent() {
  lorvane::test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "null");
  EventClock clock;
  int32_t error = 0;
  const int player = NXPlay_Open(&kMono16, 1, &clock, 0, AUDIO_EVENT_WORD, NoteWord, &error);
  std::vector<SYNC_ENTRY> entries = Words(kRounds + 8, kRate * 10);
  SYNC_TABLE table{entries.data(), static_cast<int32_t>(entries.size()),
                   static_cast<int32_t>(entries.size()), 0, 0};
  // The first word's audio and two bytes more, so the queue never empties.
  const std::vector<char> pcm(kRate * 10 * 2 + 2, 5);
  NXPlay_Play(player, pcm.data(), static_cast<int32_t>(pcm.size()), &table, nullptr);
  {
    std::unique_lock lock(clock.mutex);
    clock.changed.wait(lock, [&] { return clock.words >= 1; });
  }
  std::vector<double> samples;
  for (int round = 1; round <= kRounds; ++round) {
    platform::SleepMs(1);
    const Clock::time_point posted = Clock::now();
    platform::PostToThread(static_cast<platform::ThreadId>(player), platform::kMessageWaveOutDone,
                                0, 0);
    std::unique_lock lock(clock.mutex);
    clock.changed.wait(lock, [&] { return clock.words >= round + 1; });
    if (round > kWarmUp) samples.push_back(Micros(clock.last - posted));
  }
  NXPlay_Close(player, 0);
  return Summarize(samples);
}

void Report(const char* name, const Stats& stats, const Stats& peer) {
  std::printf("%-34s median %8.1f us  p99 %8.1f us  (median %.1fx the message hop)\n", name,
              stats.median, stats.p99, stats.median / std::max(peer.median, 0.001));
}

}  // namespace

int main() {
  const Stats hop = MessageHop();
  std::printf("%-34s median %8.1f us  p99 %8.1f us\n", "peer: platform message hop", hop.median,
              hop.p99);
  Report("NXPlay_Play -> block at the device", PlayToDevice(), hop);
  Report("done notice -> event callback", DoneToEvent(), hop);
  std::printf("target: under 1000 us each\n");
  return 0;
}

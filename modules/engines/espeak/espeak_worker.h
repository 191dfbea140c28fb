// Inside libnxespeak.so: the one thread of the process that runs espeak-ng
// syntheses for every channel of every language module, and the bounded
// queues that carry each channel's audio and events to its reader.
//
// Turns: each submitted synthesis (the module submits one piece of text at
// a time) runs to its end before the next one starts, in submission order.
// While its reader keeps up, a channel's queue holds at most kQueueSamples;
// the worker waits for room. A reader that stops reading would hold
// espeak-ng for everyone, so while another channel's synthesis or another
// caller of espeak-ng waits, the worker stops waiting and queues the rest of
// the running synthesis past the bound: the queue then holds at most one
// synthesis's audio (one piece), and the others get their turn. A piece
// submitted ahead of its reader (the next piece of the same text) counts as
// waiting only once its reader waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "espeak_host.h"
#include "espeak_host_testing.h"

// Thirty-two frames of the modules (100 ms each at 22050 Hz, 141 KB). A
// reader asks for four at a time, and a woken reader may take a few hundred
// microseconds to come on a busy or virtual machine: espeak-ng makes more
// than eight frames in that time. With room for eight, the worker stood
// waiting for room for about a tenth of a long text's synthesis.
constexpr int64_t kQueueSamples = 32 * 2205;

class EspeakBinding;

// One block of a synthesis: espeak-ng's samples and the events reported
// with them (pointers inside the events cleared).
struct SynthChunk {
  std::vector<short> samples;
  std::vector<espeak_EVENT> events;
};

// Chunks a channel keeps for reuse once read. espeak-ng calls back about
// twenty times a second of speech: allocating each block afresh on the
// worker and freeing it on the reader's thread cost the worker a few percent
// of a long text. A reader takes about eight blocks at a time.
constexpr size_t kSpareChunks = 32;

// The state a channel shares with the worker, under the worker's mutex.
struct ChannelState {
  uint64_t generation = 0;  // each submission and each abandon starts a new one
  std::deque<SynthChunk> queue;
  int64_t queued_samples = 0;
  bool reading = false;       // a synthesis was submitted and its end is not read yet
  bool ended = false;         // this generation's synthesis finished, or was abandoned
  int64_t reader_wants = -1;  // samples a waiting reader waits for; -1 when none waits
  int end_result = NXESPEAK_OK;
  std::vector<SynthChunk> spare_chunks;  // emptied, buffers kept for the worker's next blocks
  // The chunks the last Read handed out. Only the channel's reader touches
  // it, outside the mutex; its next Read gives them back under the mutex it
  // takes anyway, so that giving back never makes the worker wait.
  std::deque<SynthChunk> read_chunks;
};

struct SynthJob {
  std::shared_ptr<ChannelState> channel;
  uint64_t generation;
  std::string voice;
  NXESPEAK_PROSODY prosody;
  std::string text;
  bool end_pause;
  // Submitted ahead of its reader, as the next piece of a text: it waits
  // for its turn as any job, but does not hurry the job before it out of its
  // bound until its reader waits for it.
  bool ahead = false;
  // Set for a job that is no synthesis: the worker runs it with espeak-ng
  // initialized and locked, and its result ends the channel's run (a text
  // analysis, which must not run beside a synthesis either).
  std::function<int(EspeakBinding&)> task;
};

class EspeakWorker {
 public:
  // Never destroyed: readers blocked at process exit still find it. The
  // thread is stopped by Shutdown.
  static EspeakWorker& Instance();

  std::shared_ptr<ChannelState> Open();
  // Replaces whatever the channel was doing with a new synthesis.
  int Submit(const std::shared_ptr<ChannelState>& channel, SynthJob job);
  // Waits until at least min_samples are queued (or the synthesis ended)
  // and hands every queued chunk to the sink on the caller's thread:
  // NXESPEAK_MORE, or the synthesis's result once it ended and all of it
  // was read.
  int Read(const std::shared_ptr<ChannelState>& channel, int64_t min_samples, const NXESPEAK_SINK& sink);
  // Drops the channel's queue; a running synthesis stops at its next block.
  void Abandon(ChannelState& channel);
  // Stops the thread and refuses further submissions. Idempotent.
  void Shutdown();

  // The lock of espeak-ng for a caller other than the worker; while the
  // caller waits for it, the worker does not wait for a slow reader.
  std::unique_lock<std::mutex> AcquireEspeak(std::mutex& espeak_lock);

  void Stats(NXESPEAK_WORKER_STATS* stats);
  // Returns once the syntheses started or ended, or the wait for room,
  // differ from `seen`, or after `timeout`.
  void AwaitStateChange(const NXESPEAK_WORKER_STATS& seen, std::chrono::milliseconds timeout);
  // Returns once every synthesis taken up has ended, or after `timeout`.
  void AwaitIdle(std::chrono::milliseconds timeout);
  void ResetHighWater();

 private:
  struct ChunkSink;

  EspeakWorker() = default;

  void Run();
  bool NextJob(SynthJob* job);
  void RunJob(const SynthJob& job);
  // On the worker, inside espeak-ng's callback: queues *chunk and leaves a
  // spare one in its place; 1 to stop the synthesis.
  int Push(const SynthJob& job, SynthChunk* chunk);
  // Gives the chunks of the channel's last read back to it, under the mutex.
  static void RecycleLocked(ChannelState& channel);
  void Finish(const SynthJob& job, int result);
  // Whether a synthesis or another caller of espeak-ng waits for the worker.
  bool OthersWaitLocked() const;

  std::mutex mutex_;
  std::condition_variable worker_wakeup_;   // jobs, room, abandons, waiters
  std::condition_variable readers_wakeup_;  // chunks, ends, abandons
  std::condition_variable state_changed_;   // syntheses started and ended, waits for room (tests)
  std::deque<SynthJob> jobs_;
  std::thread thread_;
  bool shutdown_ = false;
  bool waiting_for_room_ = false;
  int espeak_waiters_ = 0;
  int64_t started_ = 0;
  int64_t ended_ = 0;
  int64_t high_water_ = 0;
  int64_t overflow_chunks_ = 0;
  int64_t samples_queued_ = 0;
};

#include "espeak_worker.h"

#include <algorithm>
#include <utility>

#include "espeak_binding.h"

namespace {

// A chunk outlives espeak-ng's buffers: pointers that only hold during the
// callback are cleared (the modules read words, sentences and phonemes).
espeak_EVENT DetachedEvent(const espeak_EVENT& event) {
  espeak_EVENT copy = event;
  copy.user_data = nullptr;
  if (copy.type == espeakEVENT_MARK || copy.type == espeakEVENT_PLAY) copy.id.number = 0;
  return copy;
}

void Deliver(const SynthChunk& chunk, const NXESPEAK_SINK& sink) {
  for (const espeak_EVENT& event : chunk.events) {
    if (sink.event != nullptr) sink.event(sink.context, &event);
  }
  if (!chunk.samples.empty() && sink.audio != nullptr) {
    sink.audio(sink.context, chunk.samples.data(), static_cast<int>(chunk.samples.size()));
  }
}

}  // namespace

// The sink of the worker's synthesis: events gather until the samples they
// came with, then both go to the channel's queue as one chunk.
struct EspeakWorker::ChunkSink {
  EspeakWorker* worker;
  const SynthJob* job;
  SynthChunk pending;
};

EspeakWorker& EspeakWorker::Instance() {
  static EspeakWorker* worker = new EspeakWorker();  // deliberately never freed
  return *worker;
}

std::shared_ptr<ChannelState> EspeakWorker::Open() { return std::make_shared<ChannelState>(); }

int EspeakWorker::Submit(const std::shared_ptr<ChannelState>& channel, SynthJob job) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (shutdown_) return NXESPEAK_ERR_CLOSED;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  ChannelState& state = *channel;
  ++state.generation;
  state.queue.clear();
  state.queued_samples = 0;
  state.reading = true;
  state.ended = false;
  job.channel = channel;
  job.generation = state.generation;
  jobs_.push_back(std::move(job));
  worker_wakeup_.notify_one();
  readers_wakeup_.notify_all();  // a reader of the replaced synthesis
  return NXESPEAK_OK;
}

int EspeakWorker::Read(const std::shared_ptr<ChannelState>& channel, int64_t min_samples, const NXESPEAK_SINK& sink) {
  ChannelState& state = *channel;
  std::unique_lock<std::mutex> hold(mutex_);
  RecycleLocked(state);
  if (!state.reading) return NXESPEAK_ERR_ARGUMENT;
  const uint64_t generation = state.generation;
  // Waking the reader for every block of espeak-ng would cost more CPU than
  // the copying: it sleeps until what it asked for is there. Half the bound
  // is always reached: the worker waits for room only above it.
  const int64_t wanted = std::clamp<int64_t>(min_samples, 1, kQueueSamples / 2);
  state.reader_wants = wanted;
  // A reader of a piece submitted ahead now waits for it: a synthesis
  // waiting for room before it has to let it have its turn.
  if (waiting_for_room_) worker_wakeup_.notify_one();
  readers_wakeup_.wait(hold, [&] {
    return shutdown_ || state.generation != generation || state.queued_samples >= wanted || state.ended;
  });
  state.reader_wants = -1;
  if (state.generation != generation) return NXESPEAK_STOPPED;
  if (!state.queue.empty()) {
    std::swap(state.read_chunks, state.queue);
    state.queued_samples = 0;
    if (waiting_for_room_) worker_wakeup_.notify_one();
    hold.unlock();
    for (const SynthChunk& chunk : state.read_chunks) Deliver(chunk, sink);
    return NXESPEAK_MORE;
  }
  if (state.ended) {
    state.reading = false;
    return state.end_result;
  }
  return NXESPEAK_ERR_CLOSED;
}

void EspeakWorker::Abandon(ChannelState& channel) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++channel.generation;
  channel.queue.clear();
  channel.queued_samples = 0;
  // A reader still to come learns that its synthesis was stopped.
  channel.ended = true;
  channel.end_result = NXESPEAK_STOPPED;
  worker_wakeup_.notify_one();
  readers_wakeup_.notify_all();
}

void EspeakWorker::Shutdown() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (shutdown_) return;
    shutdown_ = true;
    jobs_.clear();
    worker_wakeup_.notify_all();
    readers_wakeup_.notify_all();
  }
  if (!thread_.joinable()) return;
  // Exit run from espeak-ng's own callback cannot wait for itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

std::unique_lock<std::mutex> EspeakWorker::AcquireEspeak(std::mutex& espeak_lock) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++espeak_waiters_;
    if (waiting_for_room_) worker_wakeup_.notify_one();
  }
  std::unique_lock<std::mutex> espeak(espeak_lock);
  std::lock_guard<std::mutex> hold(mutex_);
  --espeak_waiters_;
  return espeak;
}

void EspeakWorker::AwaitStateChange(const NXESPEAK_WORKER_STATS& seen, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(mutex_);
  state_changed_.wait_for(hold, timeout, [&] {
    return started_ != seen.syntheses_started || ended_ != seen.syntheses_ended ||
           static_cast<int32_t>(waiting_for_room_) != seen.waiting_for_room;
  });
}

void EspeakWorker::AwaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(mutex_);
  state_changed_.wait_for(hold, timeout, [&] { return started_ == ended_; });
}

void EspeakWorker::Stats(NXESPEAK_WORKER_STATS* stats) {
  std::lock_guard<std::mutex> hold(mutex_);
  stats->syntheses_started = started_;
  stats->syntheses_ended = ended_;
  stats->queue_bound = static_cast<int32_t>(kQueueSamples);
  stats->queue_high_water = static_cast<int32_t>(high_water_);
  stats->overflow_chunks = overflow_chunks_;
  stats->samples_queued = samples_queued_;
  stats->waiting_for_room = waiting_for_room_ ? 1 : 0;
}

void EspeakWorker::ResetHighWater() {
  std::lock_guard<std::mutex> hold(mutex_);
  high_water_ = 0;
}

bool EspeakWorker::OthersWaitLocked() const {
  if (espeak_waiters_ > 0) return true;
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [](const SynthJob& job) { return !job.ahead || job.channel->reader_wants >= 0; });
}

void EspeakWorker::Run() {
  SynthJob job;
  while (NextJob(&job)) {
    RunJob(job);
    job = SynthJob{};
  }
}

// The next job whose channel still wants it; false at shutdown.
bool EspeakWorker::NextJob(SynthJob* job) {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    worker_wakeup_.wait(hold, [&] { return shutdown_ || !jobs_.empty(); });
    if (shutdown_) return false;
    *job = std::move(jobs_.front());
    jobs_.pop_front();
    if (job->channel->generation == job->generation) {
      ++started_;
      state_changed_.notify_all();
      return true;
    }
  }
}

void EspeakWorker::RunJob(const SynthJob& job) {
  ChunkSink chunks{this, &job, {}};
  const NXESPEAK_SINK sink{&chunks,
                           [](void* context, const short* samples, int count) {
                             auto* sink_state = static_cast<ChunkSink*>(context);
                             sink_state->pending.samples.assign(samples, samples + count);
                             return sink_state->worker->Push(*sink_state->job, &sink_state->pending);
                           },
                           [](void* context, const espeak_EVENT* event) {
                             static_cast<ChunkSink*>(context)->pending.events.push_back(DetachedEvent(*event));
                           }};
  int result;
  try {
    EspeakBinding& binding = EspeakBinding::Instance();
    std::lock_guard<std::mutex> hold(binding.lock());
    const int rate = binding.EnsureInitialized();
    if (rate < 0) {
      result = rate;
    } else if (job.task) {
      result = job.task(binding);
    } else {
      result = binding.Synthesize(job.voice.c_str(), job.prosody, job.text, job.end_pause, sink);
    }
    // Events after the last samples (a word that ends the text on its
    // last block) still reach the reader.
    if (result >= 0 && !chunks.pending.events.empty()) Push(job, &chunks.pending);
  } catch (const std::bad_alloc&) {
    result = NXESPEAK_ERR_MEMORY;
  } catch (...) {
    result = NXESPEAK_ERR_SYNTHESIS;
  }
  Finish(job, result);
}

int EspeakWorker::Push(const SynthJob& job, SynthChunk* chunk) {
  ChannelState& state = *job.channel;
  const auto count = static_cast<int64_t>(chunk->samples.size());
  std::unique_lock<std::mutex> hold(mutex_);
  auto wanted = [&] { return !shutdown_ && state.generation == job.generation; };
  if (!wanted()) return 1;
  if (state.queued_samples > 0 && state.queued_samples + count > kQueueSamples && !OthersWaitLocked()) {
    waiting_for_room_ = true;
    state_changed_.notify_all();
    worker_wakeup_.wait(hold,
                        [&] { return !wanted() || state.queued_samples <= kQueueSamples / 2 || OthersWaitLocked(); });
    waiting_for_room_ = false;
    state_changed_.notify_all();
    if (!wanted()) return 1;
  }
  state.queued_samples += count;
  samples_queued_ += count;
  if (state.queued_samples > kQueueSamples && OthersWaitLocked()) {
    ++overflow_chunks_;
  } else {
    high_water_ = std::max(high_water_, state.queued_samples);
  }
  state.queue.push_back(std::move(*chunk));
  if (state.spare_chunks.empty()) {
    *chunk = SynthChunk{};
  } else {
    *chunk = std::move(state.spare_chunks.back());
    state.spare_chunks.pop_back();
  }
  // One wake-up per read: the reader takes whatever came meanwhile.
  if (state.reader_wants >= 0 && state.queued_samples >= state.reader_wants) {
    state.reader_wants = -1;
    readers_wakeup_.notify_all();
  }
  return 0;
}

void EspeakWorker::RecycleLocked(ChannelState& channel) {
  for (SynthChunk& chunk : channel.read_chunks) {
    if (channel.spare_chunks.size() >= kSpareChunks) break;
    chunk.samples.clear();
    chunk.events.clear();
    channel.spare_chunks.push_back(std::move(chunk));
  }
  channel.read_chunks.clear();
}

void EspeakWorker::Finish(const SynthJob& job, int result) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++ended_;
  state_changed_.notify_all();
  ChannelState& state = *job.channel;
  if (state.generation != job.generation) return;
  state.ended = true;
  state.end_result = result;
  readers_wakeup_.notify_all();
}

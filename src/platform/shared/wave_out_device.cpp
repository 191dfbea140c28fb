// The wave-out device engine, common to every sink and every system: the block queue, one
// device thread per open device, the pacing clock, pause/restart/reset/close
// and the done notices.
//
// Positions count bytes written since the device opened or was last reset.
// The device thread copies a chunk (about 10 ms, or one sink period) out of
// the queue, plays it without holding the lock, and moves `heard_` forward;
// every block that ends at or before `heard_` is done. Chunks are copies so
// that a Reset may hand the blocks back (and the caller free them) while a
// chunk is still being played. Notices are posted under the lock, so they go
// out in write order whichever thread returns the block.
#include "platform/wave_out.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/message_queue.h"
#include "platform/shared/audio_sink.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChunksPerSecond = 100;  // 10 ms: how soon a pause is heard
constexpr auto kSinkPollInterval = std::chrono::milliseconds(5);

// A written block and the stretch of the stream it covers.
struct QueuedBlock {
  WaveBlock* block;
  std::uint64_t begin;
  std::uint64_t end;
};

// Audio copied out of the queue for the device thread to play.
struct Chunk {
  std::vector<char> bytes;
  std::uint64_t end = 0;    // stream position just after the chunk
  std::uint64_t epoch = 0;  // reset count when it was taken; a newer count voids it
};

class WaveOutDevice final : public WaveOut {
 public:
  WaveOutDevice(std::unique_ptr<AudioSink> sink, const WaveFormat& format, ThreadId notify_thread);
  ~WaveOutDevice() override;

  int Start();

  int Prepare(WaveBlock* block) override;
  int Unprepare(WaveBlock* block) override;
  int Write(WaveBlock* block) override;
  int Pause() override;
  int Restart() override;
  int Reset() override;
  int Close() override;

 private:
  using Lock = std::unique_lock<std::mutex>;

  void Run();
  bool TakeChunkLocked(Chunk* chunk);
  void PlayChunk(Lock& lock, const Chunk& chunk);
  void PaceChunk(Lock& lock, const Chunk& chunk);
  void PlayOnSink(Lock& lock, const Chunk& chunk);
  void PlayOnTimedSink(Lock& lock, const Chunk& chunk);
  void WaitForSink(Lock& lock);
  void MarkHeardLocked(std::uint64_t position);
  void PostDoneLocked();
  void ReturnBlockLocked(WaveBlock* block);
  Clock::duration DurationOf(std::uint64_t bytes) const;

  const std::unique_ptr<AudioSink> sink_;
  const std::uint32_t byte_rate_;
  const std::size_t chunk_bytes_;
  const ThreadId notify_thread_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedBlock> queue_;  // written and not yet returned, in write order
  SinkTiming timing_;
  std::uint64_t written_ = 0;  // end of the last written block
  std::uint64_t handed_ = 0;   // taken out of the queue for playing
  std::uint64_t heard_ = 0;    // played; blocks ending here or before are done
  std::uint64_t epoch_ = 0;
  bool paused_ = false;
  bool drop_pending_ = false;  // the sink still holds audio from before a reset
  bool closing_ = false;
  bool closed_ = false;
  bool restart_clock_ = true;
  Clock::time_point clock_start_;
  std::uint64_t clock_bytes_ = 0;  // bytes paced since clock_start_
  int sink_error_ = kWaveNoError;
};

std::size_t ChunkBytesFor(const AudioSink& sink, const WaveFormat& format) {
  if (sink.ChunkBytes() != 0) return sink.ChunkBytes();
  const std::size_t frames = std::max<std::size_t>(1, format.nSamplesPerSec / kChunksPerSecond);
  return frames * format.nBlockAlign;
}

WaveOutDevice::WaveOutDevice(std::unique_ptr<AudioSink> sink, const WaveFormat& format,
                             ThreadId notify_thread)
    : sink_(std::move(sink)),
      byte_rate_(format.nAvgBytesPerSec),
      chunk_bytes_(ChunkBytesFor(*sink_, format)),
      notify_thread_(notify_thread),
      timing_(sink_->Timing()) {}

// Blocks still queued go back as at a Reset, so nothing is posted for a
// block after its device is gone.
WaveOutDevice::~WaveOutDevice() {
  Reset();
  Close();
}

int WaveOutDevice::Start() {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return kWaveNoMemory;
  }
  return kWaveNoError;
}

int WaveOutDevice::Prepare(WaveBlock* block) {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  if (block == nullptr || (block->lpData == nullptr && block->dwBufferLength != 0)) {
    return kWaveInvalidParam;
  }
  if (block->dwFlags & kBlockInQueue) return kWaveStillPlaying;
  block->dwFlags = (block->dwFlags | kBlockPrepared) & ~kBlockDone;
  return kWaveNoError;
}

int WaveOutDevice::Unprepare(WaveBlock* block) {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  if (block == nullptr) return kWaveInvalidParam;
  if (block->dwFlags & kBlockInQueue) return kWaveStillPlaying;
  block->dwFlags &= ~kBlockPrepared;
  return kWaveNoError;
}

int WaveOutDevice::Write(WaveBlock* block) {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  if (block == nullptr || (block->lpData == nullptr && block->dwBufferLength != 0)) {
    return kWaveInvalidParam;
  }
  if (!(block->dwFlags & kBlockPrepared)) return kWaveUnprepared;
  if (block->dwFlags & kBlockInQueue) return kWaveStillPlaying;
  block->dwFlags = (block->dwFlags | kBlockInQueue) & ~kBlockDone;
  queue_.push_back({block, written_, written_ + block->dwBufferLength});
  written_ += block->dwBufferLength;
  PostDoneLocked();  // an empty block behind finished ones is done at once
  wake_.notify_all();
  return kWaveNoError;
}

int WaveOutDevice::Pause() {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  paused_ = true;
  return kWaveNoError;
}

int WaveOutDevice::Restart() {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  if (!paused_) return kWaveNoError;
  paused_ = false;
  restart_clock_ = true;
  PostDoneLocked();
  wake_.notify_all();
  return kWaveNoError;
}

// Returns every block on the caller's thread, so the caller may free them as
// soon as Reset returns. The device thread only learns of it through
// `epoch_` and `drop_pending_`: the sink belongs to that thread. A paused
// device stays paused.
int WaveOutDevice::Reset() {
  const std::lock_guard lock(mutex_);
  if (closed_) return kWaveInvalidHandle;
  for (const QueuedBlock& queued : queue_) ReturnBlockLocked(queued.block);
  queue_.clear();
  const bool sink_holds_audio = handed_ != 0;
  written_ = handed_ = heard_ = 0;
  ++epoch_;
  drop_pending_ = drop_pending_ || sink_holds_audio;
  restart_clock_ = true;
  wake_.notify_all();
  return kWaveNoError;
}

// Closes even when the sink reports lost audio (a full disk): the error is
// returned, and the device is gone either way.
int WaveOutDevice::Close() {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return kWaveInvalidHandle;
    if (!queue_.empty()) return kWaveStillPlaying;
    closed_ = true;
    closing_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  const int finished = sink_->Finish();
  return sink_error_ != kWaveNoError ? sink_error_ : finished;
}

void WaveOutDevice::Run() {
  Lock lock(mutex_);
  Chunk chunk;
  while (!closing_) {
    if (drop_pending_) {
      drop_pending_ = false;
      lock.unlock();
      sink_->Drop();
      lock.lock();
    } else if (paused_) {
      wake_.wait(lock);
    } else if (TakeChunkLocked(&chunk)) {
      PlayChunk(lock, chunk);
    } else if (timing_ == SinkTiming::kSinkClock && heard_ < handed_) {
      WaitForSink(lock);
    } else {
      restart_clock_ = true;  // idle time is not playing time
      wake_.wait(lock);
    }
  }
}

// Copies the next piece of the stream, never past the end of a block, so a
// paced block is done exactly when its last byte has played.
bool WaveOutDevice::TakeChunkLocked(Chunk* chunk) {
  const auto next = std::find_if(queue_.begin(), queue_.end(), [this](const QueuedBlock& queued) {
    return queued.end > handed_;
  });
  if (next == queue_.end()) return false;
  const std::uint64_t size = std::min<std::uint64_t>(chunk_bytes_, next->end - handed_);
  const char* from = next->block->lpData + (handed_ - next->begin);
  chunk->bytes.assign(from, from + size);
  handed_ += size;
  chunk->end = handed_;
  chunk->epoch = epoch_;
  return true;
}

void WaveOutDevice::PlayChunk(Lock& lock, const Chunk& chunk) {
  switch (timing_) {
    case SinkTiming::kDeviceClock:
      PaceChunk(lock, chunk);
      break;
    case SinkTiming::kImmediate:
      MarkHeardLocked(chunk.end);
      PlayOnSink(lock, chunk);
      break;
    case SinkTiming::kSinkClock:
      PlayOnTimedSink(lock, chunk);
      break;
  }
}

// Waits until the chunk could have played at the byte rate, counted from the
// first chunk after an idle spell, a pause or a reset. The wait releases the
// lock; a reset or close cuts it short and voids the chunk, a pause does not
// (the chunk finishes, then the clock stops).
void WaveOutDevice::PaceChunk(Lock& lock, const Chunk& chunk) {
  if (restart_clock_) {
    restart_clock_ = false;
    clock_start_ = Clock::now();
    clock_bytes_ = 0;
  }
  clock_bytes_ += chunk.bytes.size();
  const Clock::time_point deadline = clock_start_ + DurationOf(clock_bytes_);
  wake_.wait_until(lock, deadline, [&] { return closing_ || epoch_ != chunk.epoch; });
  if (closing_ || epoch_ != chunk.epoch) return;
  MarkHeardLocked(chunk.end);
  PlayOnSink(lock, chunk);
}

// For sinks that keep no buffer: the chunk already counts as heard, so what
// the sink stores is exactly what was reported played.
void WaveOutDevice::PlayOnSink(Lock& lock, const Chunk& chunk) {
  if (sink_error_ != kWaveNoError) return;
  lock.unlock();
  const int played = sink_->Play(chunk.bytes.data(), chunk.bytes.size());
  lock.lock();
  if (played != kWaveNoError) sink_error_ = played;
}

// A sink that keeps time blocks while its buffer is full; what it still holds
// afterwards tells how far playing has got. If it fails, the device carries
// on paced by its own clock, so the caller's blocks still come back.
void WaveOutDevice::PlayOnTimedSink(Lock& lock, const Chunk& chunk) {
  lock.unlock();
  const int played = sink_->Play(chunk.bytes.data(), chunk.bytes.size());
  const std::size_t pending = played == kWaveNoError ? sink_->Pending() : 0;
  lock.lock();
  if (played != kWaveNoError) {
    sink_error_ = played;
    timing_ = SinkTiming::kDeviceClock;
    restart_clock_ = true;
  }
  if (epoch_ != chunk.epoch) return;
  MarkHeardLocked(chunk.end - std::min<std::uint64_t>(pending, chunk.end));
}

// Nothing left to feed, but the sink has not played it all yet: look again
// once the rest could have played, or sooner, or as soon as a block arrives.
void WaveOutDevice::WaitForSink(Lock& lock) {
  const std::uint64_t epoch = epoch_;
  const auto remaining = DurationOf(handed_ - heard_);
  wake_.wait_for(lock, std::min<Clock::duration>(remaining, kSinkPollInterval));
  if (epoch_ != epoch || closing_ || drop_pending_) return;
  lock.unlock();
  const std::size_t pending = sink_->Pending();
  lock.lock();
  if (epoch_ != epoch) return;
  MarkHeardLocked(handed_ - std::min<std::uint64_t>(pending, handed_));
}

void WaveOutDevice::MarkHeardLocked(std::uint64_t position) {
  heard_ = std::max(heard_, position);
  PostDoneLocked();
}

// A paused device holds its notices back, even for blocks that finished
// playing; Restart releases them.
void WaveOutDevice::PostDoneLocked() {
  while (!paused_ && !queue_.empty() && queue_.front().end <= heard_) {
    WaveBlock* block = queue_.front().block;
    queue_.pop_front();
    ReturnBlockLocked(block);
  }
}

void WaveOutDevice::ReturnBlockLocked(WaveBlock* block) {
  block->dwFlags = (block->dwFlags & ~kBlockInQueue) | kBlockDone;
  PostToThread(notify_thread_, kMessageWaveOutDone,
                    reinterpret_cast<WParam>(static_cast<WaveOut*>(this)),
                    reinterpret_cast<LParam>(block));
}

// Rounded up, so a paced block is never reported before it could have played.
Clock::duration WaveOutDevice::DurationOf(std::uint64_t bytes) const {
  const std::uint64_t micros = (bytes * 1'000'000 + byte_rate_ - 1) / byte_rate_;
  return std::chrono::microseconds(micros);
}

}  // namespace

WaveOut::~WaveOut() = default;

bool IsSupportedFormat(const WaveFormat& format) {
  if (format.wFormatTag != kWaveFormatPcm || format.nChannels == 0 || format.nSamplesPerSec == 0 ||
      (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)) {
    return false;
  }
  const std::uint64_t frame_bytes = std::uint64_t{format.nChannels} * format.wBitsPerSample / 8;
  return format.nBlockAlign == frame_bytes &&
         format.nAvgBytesPerSec == std::uint64_t{format.nSamplesPerSec} * frame_bytes;
}

int OpenSinkDevice(std::unique_ptr<WaveOut>* out, const char* setting, const WaveFormat& format,
                   ThreadId notify_thread) {
  std::unique_ptr<AudioSink> sink;
  if (const int made = CreateAudioSink(setting, &sink); made != kWaveNoError) return made;
  if (const int opened = sink->Open(format); opened != kWaveNoError) return opened;
  auto device = std::make_unique<WaveOutDevice>(std::move(sink), format, notify_thread);
  if (const int started = device->Start(); started != kWaveNoError) return started;
  *out = std::move(device);
  return kWaveNoError;
}

}  // namespace platform

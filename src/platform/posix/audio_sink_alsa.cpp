// The ALSA sink: plays through an ALSA PCM ("default" or a named one).
//
// Periods are about 5 ms and the buffer about four of them, so a write blocks
// for about one period at most and a pause or reset is heard within ~20 ms.
// A pause simply stops feeding; the underrun that follows is recovered on the
// next write. The PCM is opened non-blocking so a busy or missing device fails
// at once instead of hanging, then switched to blocking writes.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shared/audio_sink.h"

namespace platform {
namespace {

constexpr unsigned kPeriodMicroseconds = 5000;
constexpr unsigned kPeriodsPerBuffer = 4;
// An underrun is recovered and the write retried; a device that keeps
// failing right after recovery is treated as gone.
constexpr int kMaxRecoveriesPerWrite = 3;

// alsa-lib prints every failed lookup (no card, unknown PCM) to stderr; the
// caller gets an error number instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

int OpenError(int error) {
  switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return kWaveNoDriver;
    case EBUSY:
    case EAGAIN:
      return kWaveAllocated;
    case ENOMEM:
      return kWaveNoMemory;
    default:
      return kWaveError;
  }
}

struct HwParamsFree {
  void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
  void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};

class AlsaSink final : public AudioSink {
 public:
  explicit AlsaSink(std::string_view pcm_name) : pcm_name_(pcm_name) {}
  ~AlsaSink() override {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }

  int Open(const WaveFormat& format) override;
  int Play(const char* data, std::size_t bytes) override;
  std::size_t Pending() override;
  void Drop() override;
  int Finish() override;
  SinkTiming Timing() const override { return SinkTiming::kSinkClock; }
  std::size_t ChunkBytes() const override { return period_bytes_; }

 private:
  bool SetHardwareParams(const WaveFormat& format);
  bool SetSoftwareParams();
  int WriteFrames(const char* data, snd_pcm_uframes_t frames);

  const std::string pcm_name_;
  snd_pcm_t* pcm_ = nullptr;
  std::size_t frame_bytes_ = 0;
  std::size_t period_bytes_ = 0;
  snd_pcm_uframes_t period_frames_ = 0;
  std::vector<char> split_frame_;  // the start of a frame that Play got only part of
};

int AlsaSink::Open(const WaveFormat& format) {
  SilenceAlsaErrors();
  const int opened =
      snd_pcm_open(&pcm_, pcm_name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (opened < 0) {
    pcm_ = nullptr;
    return OpenError(opened);
  }
  frame_bytes_ = format.nBlockAlign;
  int result = kWaveNoError;
  if (snd_pcm_nonblock(pcm_, 0) < 0) {
    result = kWaveError;
  } else if (!SetHardwareParams(format) || !SetSoftwareParams()) {
    result = kWaveBadFormat;  // the device cannot play this format
  }
  if (result != kWaveNoError) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return result;
  }
  period_bytes_ = period_frames_ * frame_bytes_;
  return kWaveNoError;
}

bool AlsaSink::SetHardwareParams(const WaveFormat& format) {
  snd_pcm_hw_params_t* raw = nullptr;
  if (snd_pcm_hw_params_malloc(&raw) < 0) return false;
  const std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> params(raw);
  const snd_pcm_format_t sample =
      format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  unsigned buffer_us = kPeriodMicroseconds * kPeriodsPerBuffer;
  unsigned period_us = kPeriodMicroseconds;
  int dir = 0;
  if (snd_pcm_hw_params_any(pcm_, raw) < 0 ||
      snd_pcm_hw_params_set_rate_resample(pcm_, raw, 1) < 0 ||
      snd_pcm_hw_params_set_access(pcm_, raw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm_, raw, sample) < 0 ||
      snd_pcm_hw_params_set_channels(pcm_, raw, format.nChannels) < 0 ||
      snd_pcm_hw_params_set_rate(pcm_, raw, format.nSamplesPerSec, 0) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm_, raw, &buffer_us, &dir) < 0 ||
      snd_pcm_hw_params_set_period_time_near(pcm_, raw, &period_us, &dir) < 0 ||
      snd_pcm_hw_params(pcm_, raw) < 0) {
    return false;
  }
  return snd_pcm_hw_params_get_period_size(raw, &period_frames_, &dir) >= 0 && period_frames_ > 0;
}

// Playback starts with the first frame written rather than with a full
// buffer: the device thread keeps the buffer topped up, and a short last
// block must still be heard (and reported done) without more audio behind it.
bool AlsaSink::SetSoftwareParams() {
  snd_pcm_sw_params_t* raw = nullptr;
  if (snd_pcm_sw_params_malloc(&raw) < 0) return false;
  const std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> params(raw);
  return snd_pcm_sw_params_current(pcm_, raw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm_, raw, 1) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm_, raw, period_frames_) >= 0 &&
         snd_pcm_sw_params(pcm_, raw) >= 0;
}

int AlsaSink::Play(const char* data, std::size_t bytes) {
  if (!split_frame_.empty()) {
    const std::size_t missing = std::min(frame_bytes_ - split_frame_.size(), bytes);
    split_frame_.insert(split_frame_.end(), data, data + missing);
    data += missing;
    bytes -= missing;
    if (split_frame_.size() < frame_bytes_) return kWaveNoError;
    const int result = WriteFrames(split_frame_.data(), 1);
    split_frame_.clear();
    if (result != kWaveNoError) return result;
  }
  const std::size_t frames = bytes / frame_bytes_;
  const int result = WriteFrames(data, frames);
  split_frame_.assign(data + frames * frame_bytes_, data + bytes);
  return result;
}

int AlsaSink::WriteFrames(const char* data, snd_pcm_uframes_t frames) {
  int recoveries = 0;
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
    if (written < 0) {
      if (++recoveries > kMaxRecoveriesPerWrite) return kWaveError;
      if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return kWaveError;
      continue;
    }
    data += static_cast<std::size_t>(written) * frame_bytes_;
    frames -= static_cast<snd_pcm_uframes_t>(written);
  }
  return kWaveNoError;
}

// After an underrun (a pause, or a gap between blocks) the delay query fails
// with -EPIPE: the buffer ran dry, so everything written has been heard. A
// frame still split across Play calls is left out, as it can only play once
// the rest of it arrives.
std::size_t AlsaSink::Pending() {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
  return static_cast<std::size_t>(delay) * frame_bytes_;
}

void AlsaSink::Drop() {
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
  split_frame_.clear();
}

// The device only closes once every block is done, i.e. heard; dropping
// instead of draining keeps Close from waiting on a device that stalls.
int AlsaSink::Finish() {
  if (pcm_ == nullptr) return kWaveInvalidHandle;
  snd_pcm_drop(pcm_);
  const int closed = snd_pcm_close(pcm_);
  pcm_ = nullptr;
  return closed < 0 ? kWaveError : kWaveNoError;
}

}  // namespace

std::unique_ptr<AudioSink> CreateAlsaSink(std::string_view pcm_name) {
  return std::make_unique<AlsaSink>(pcm_name);
}

}  // namespace platform

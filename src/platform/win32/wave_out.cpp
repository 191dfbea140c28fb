// Wave-out on Windows. With no device setting the system's own device plays,
// through the multimedia calls: the system keeps the block queue and posts
// MM_WOM_DONE to the notify thread itself. The "wav:" and "null" devices
// are the shared sinks under the shared device engine, as on every system.
#include "platform/wave_out.h"

#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <cstddef>
#include <cstdlib>

#include "platform/message_queue.h"
#include "platform/shared/audio_sink.h"

namespace platform {

// A block is handed to the system as it is: it is laid out as the system's
// block header, flags included.
static_assert(sizeof(WaveBlock) == sizeof(WAVEHDR));
static_assert(offsetof(WaveBlock, lpData) == offsetof(WAVEHDR, lpData));
static_assert(offsetof(WaveBlock, dwBufferLength) == offsetof(WAVEHDR, dwBufferLength));
static_assert(offsetof(WaveBlock, dwBytesRecorded) == offsetof(WAVEHDR, dwBytesRecorded));
static_assert(offsetof(WaveBlock, dwUser) == offsetof(WAVEHDR, dwUser));
static_assert(offsetof(WaveBlock, dwFlags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(WaveBlock, dwLoops) == offsetof(WAVEHDR, dwLoops));
static_assert(offsetof(WaveBlock, lpNext) == offsetof(WAVEHDR, lpNext));
static_assert(offsetof(WaveBlock, reserved) == offsetof(WAVEHDR, reserved));
static_assert(kBlockDone == WHDR_DONE && kBlockPrepared == WHDR_PREPARED && kBlockInQueue == WHDR_INQUEUE);
static_assert(kMessageWaveOutDone == MM_WOM_DONE);
static_assert(kWaveStillPlaying == WAVERR_STILLPLAYING && kWaveUnprepared == WAVERR_UNPREPARED &&
              kWaveBadFormat == WAVERR_BADFORMAT && kWaveInvalidHandle == MMSYSERR_INVALHANDLE);

namespace {

WAVEHDR* Header(WaveBlock* block) { return reinterpret_cast<WAVEHDR*>(block); }

class SystemWaveOut final : public WaveOut {
 public:
  explicit SystemWaveOut(HWAVEOUT handle) : handle_(handle) {}

  // Blocks still queued go back as at a Reset, so nothing is posted for a
  // block after its device is gone.
  ~SystemWaveOut() override {
    if (closed_) return;
    ::waveOutReset(handle_);
    ::waveOutClose(handle_);
  }

  int Prepare(WaveBlock* block) override { return WithBlock(block, ::waveOutPrepareHeader); }
  int Unprepare(WaveBlock* block) override { return WithBlock(block, ::waveOutUnprepareHeader); }
  int Write(WaveBlock* block) override { return WithBlock(block, ::waveOutWrite); }
  int Pause() override { return closed_ ? kWaveInvalidHandle : static_cast<int>(::waveOutPause(handle_)); }
  int Restart() override { return closed_ ? kWaveInvalidHandle : static_cast<int>(::waveOutRestart(handle_)); }
  int Reset() override { return closed_ ? kWaveInvalidHandle : static_cast<int>(::waveOutReset(handle_)); }

  int Close() override {
    if (closed_) return kWaveInvalidHandle;
    const MMRESULT result = ::waveOutClose(handle_);
    if (result == MMSYSERR_NOERROR) closed_ = true;
    return static_cast<int>(result);
  }

 private:
  int WithBlock(WaveBlock* block, MMRESULT(WINAPI* call)(HWAVEOUT, WAVEHDR*, UINT)) {
    if (closed_) return kWaveInvalidHandle;
    if (block == nullptr || (block->lpData == nullptr && block->dwBufferLength != 0)) return kWaveInvalidParam;
    return static_cast<int>(call(handle_, Header(block), sizeof(WAVEHDR)));
  }

  const HWAVEOUT handle_;
  bool closed_ = false;  // a closed handle may already name another device
};

int OpenSystemDevice(std::unique_ptr<WaveOut>* out, const WaveFormat& format, ThreadId notify_thread) {
  WAVEFORMATEX native{};
  native.wFormatTag = format.wFormatTag;
  native.nChannels = format.nChannels;
  native.nSamplesPerSec = format.nSamplesPerSec;
  native.nAvgBytesPerSec = format.nAvgBytesPerSec;
  native.nBlockAlign = format.nBlockAlign;
  native.wBitsPerSample = format.wBitsPerSample;
  HWAVEOUT handle = nullptr;
  const MMRESULT opened = ::waveOutOpen(&handle, WAVE_MAPPER, &native, notify_thread, 0, CALLBACK_THREAD);
  if (opened != MMSYSERR_NOERROR) return static_cast<int>(opened);
  *out = std::make_unique<SystemWaveOut>(handle);
  return kWaveNoError;
}

}  // namespace

// The system's device is no sink here.
SystemSinkKind SystemSink() { return {"", nullptr}; }

int WaveOut::Open(std::unique_ptr<WaveOut>* out, int device_id, const WaveFormat& format, ThreadId notify_thread) {
  if (out == nullptr) return kWaveInvalidParam;
  out->reset();
  if (device_id > 0) return kWaveBadDeviceId;
  if (!IsSupportedFormat(format)) return kWaveBadFormat;
  const char* setting = std::getenv("LORVANE_AUDIO_DEVICE");
  if (setting == nullptr || *setting == '\0') return OpenSystemDevice(out, format, notify_thread);
  return OpenSinkDevice(out, setting, format, notify_thread);
}

}  // namespace platform

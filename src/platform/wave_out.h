// The wave-out device: plays blocks of PCM in the order they were written and
// hands each block back, once it has played, by posting MM_WOM_DONE to the
// thread named at open time (wParam: the device, lParam: the block).
//
// LORVANE_AUDIO_DEVICE picks the device when it is opened:
//   unset                        the system's device: ALSA's default PCM on
//                                Linux, the wave mapper on Windows (whose
//                                notices carry the system's device handle)
//   "alsa", "alsa:<pcm>"         ALSA playback on the default or named PCM (Linux)
//   "wav:<path>"                 writes what plays into a WAV file, paced
//   "null"                       discards the audio, paced
// ",fast" after "wav:<path>" or "null" drops the pacing: blocks are done as
// soon as they are written. A paced device's clock stops while it is paused.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/thread.h"

namespace platform {

// Results keep the numbers of the multimedia error table.
inline constexpr int kWaveNoError = 0;
inline constexpr int kWaveError = 1;
inline constexpr int kWaveBadDeviceId = 2;
inline constexpr int kWaveAllocated = 4;
inline constexpr int kWaveInvalidHandle = 5;
inline constexpr int kWaveNoDriver = 6;
inline constexpr int kWaveNoMemory = 7;
inline constexpr int kWaveInvalidParam = 11;
inline constexpr int kWaveBadFormat = 32;
inline constexpr int kWaveStillPlaying = 33;
inline constexpr int kWaveUnprepared = 34;

inline constexpr std::uint16_t kWaveFormatPcm = 1;

// Block flags.
inline constexpr std::uint32_t kBlockDone = 0x01;
inline constexpr std::uint32_t kBlockPrepared = 0x02;
inline constexpr std::uint32_t kBlockInQueue = 0x10;

struct WaveFormat {
  std::uint16_t wFormatTag = kWaveFormatPcm;
  std::uint16_t nChannels = 1;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 16;
};

// One block of audio; the caller owns it and its data until it is done. It
// has the layout of the system's own block header, so a system device fills
// it in and hands it back as it is; the last two fields belong to the device.
struct WaveBlock {
  char* lpData = nullptr;
  std::uint32_t dwBufferLength = 0;
  std::uint32_t dwBytesRecorded = 0;
  std::uintptr_t dwUser = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwLoops = 0;
  WaveBlock* lpNext = nullptr;
  std::uintptr_t reserved = 0;
};

class WaveOut {
 public:
  // Opens the configured device for `format`. `device_id` < 0 (the mapper)
  // or 0 select it; other ids do not exist. Fails with an error number, and
  // never hangs, when there is no such device.
  static int Open(std::unique_ptr<WaveOut>* out, int device_id, const WaveFormat& format,
                  ThreadId notify_thread);

  virtual ~WaveOut();

  virtual int Prepare(WaveBlock* block) = 0;
  virtual int Unprepare(WaveBlock* block) = 0;  // 33 while the block is queued
  virtual int Write(WaveBlock* block) = 0;      // 34 when not prepared
  virtual int Pause() = 0;
  virtual int Restart() = 0;
  // Stops playing and returns every written block at once, done.
  virtual int Reset() = 0;
  // 33 while blocks are still queued; Reset first.
  virtual int Close() = 0;

 protected:
  WaveOut() = default;
};

}  // namespace platform

// One output backend of the wave-out device: where the PCM goes once the
// device has taken it out of its block queue. The device owns the queue, the
// thread, pausing and the done notices; a sink only plays, discards or stores
// bytes, and says who keeps time.
//
// Threading: Open runs on the thread that opens the device, before the device
// thread exists; Play, Pending and Drop run only on the device thread; Finish
// runs after the device thread has ended. A sink therefore never needs a lock.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/wave_out.h"

namespace platform {

// Who decides when audio handed to a sink has been heard.
enum class SinkTiming {
  kDeviceClock,  // the sink takes audio at once; the device paces it by the byte rate
  kImmediate,    // audio counts as played as soon as the sink has taken it
  kSinkClock,    // the sink blocks while its buffer is full and reports what it still holds
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;

  // Gets ready to take PCM in `format` (already validated by the device).
  // Returns an MMSYSERR_ / WAVERR_ number; on failure nothing stays open.
  virtual int Open(const WaveFormat& format) = 0;

  // Takes `bytes` of PCM in stream order; may split a frame across calls.
  // A kSinkClock sink blocks for at most about one of its ChunkBytes().
  // A failure is final: the device stops feeding this sink.
  virtual int Play(const char* data, std::size_t bytes) = 0;

  // Bytes taken by Play that have not been heard yet.
  virtual std::size_t Pending() { return 0; }

  // Throws away whatever was taken and not heard yet (a reset).
  virtual void Drop() {}

  // Ends the output (closes the device, completes the file). Returns an
  // MMSYSERR_ number, non-zero when any audio was lost on the way.
  virtual int Finish() = 0;

  virtual SinkTiming Timing() const = 0;

  // Largest piece the device should hand to Play at once; 0 lets the device
  // choose (a few milliseconds of audio, so a pause lands between pieces).
  virtual std::size_t ChunkBytes() const { return 0; }

 protected:
  AudioSink() = default;
};

// The system's own sink, if the backend plays through one: its name in a
// LORVANE_AUDIO_DEVICE value, which an empty value also picks, and its
// factory, given the text after "<name>:" ("" without one). A backend whose
// system device is no sink (Windows) has none: an empty name.
struct SystemSinkKind {
  std::string_view name;
  std::unique_ptr<AudioSink> (*create)(std::string_view argument);
};
SystemSinkKind SystemSink();

// Makes the sink that a LORVANE_AUDIO_DEVICE value names (null or empty: the
// system sink). The sink is not opened yet. Returns MMSYSERR_BADDEVICEID for
// a value that names no sink.
int CreateAudioSink(const char* setting, std::unique_ptr<AudioSink>* out);

// The portable sinks, each in its own file.
std::unique_ptr<AudioSink> CreateNullSink(bool paced);
std::unique_ptr<AudioSink> CreateWavSink(std::string_view path, bool paced);

// True for the PCM formats every device plays: 8 or 16 bits, consistent
// block alignment and byte rate.
bool IsSupportedFormat(const WaveFormat& format);

// Opens the sink that `setting` names and the device engine over it: the
// block queue, the device thread, pacing and the done notices.
int OpenSinkDevice(std::unique_ptr<WaveOut>* out, const char* setting, const WaveFormat& format,
                   ThreadId notify_thread);

}  // namespace platform

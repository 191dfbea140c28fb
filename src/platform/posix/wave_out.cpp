// Wave-out on POSIX systems: every device is a sink under the shared device
// engine, ALSA being the system's.
#include "platform/wave_out.h"

#include <cstdlib>

#include "platform/shared/audio_sink.h"

namespace platform {

std::unique_ptr<AudioSink> CreateAlsaSink(std::string_view pcm_name);

SystemSinkKind SystemSink() {
  return {"alsa", [](std::string_view pcm) { return CreateAlsaSink(pcm.empty() ? "default" : pcm); }};
}

int WaveOut::Open(std::unique_ptr<WaveOut>* out, int device_id, const WaveFormat& format, ThreadId notify_thread) {
  if (out == nullptr) return kWaveInvalidParam;
  out->reset();
  if (device_id > 0) return kWaveBadDeviceId;
  if (!IsSupportedFormat(format)) return kWaveBadFormat;
  return OpenSinkDevice(out, std::getenv("LORVANE_AUDIO_DEVICE"), format, notify_thread);
}

}  // namespace platform

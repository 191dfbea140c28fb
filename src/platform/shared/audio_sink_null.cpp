// The null sink: discards the audio. Paced, it stands in for a sound card
// wherever there is none (servers, CI) and keeps speech events in real time.
#include "platform/shared/audio_sink.h"

namespace platform {
namespace {

class NullSink final : public AudioSink {
 public:
  explicit NullSink(bool paced) : paced_(paced) {}

  int Open(const WaveFormat&) override { return kWaveNoError; }
  int Play(const char*, std::size_t) override { return kWaveNoError; }
  int Finish() override { return kWaveNoError; }
  SinkTiming Timing() const override {
    return paced_ ? SinkTiming::kDeviceClock : SinkTiming::kImmediate;
  }

 private:
  const bool paced_;
};

}  // namespace

std::unique_ptr<AudioSink> CreateNullSink(bool paced) { return std::make_unique<NullSink>(paced); }

}  // namespace platform

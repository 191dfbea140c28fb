// Speed of the effect algorithms at 22050 Hz, in seconds of audio per
// second of CPU time: each stage alone, and the pitch and duration paths
// through the pipeline, on a minute of a speech-like signal fed in blocks
// of 2048 samples. Every line should read far above 200x real time.

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "effect_dsp.h"
#include "stages.h"

namespace {

// A float because both the state and the stages take the rate in that form.
constexpr float kRate = 22050.0f;
constexpr int kSeconds = 60;
// 60 s at 22050 Hz is 1,323,000 samples: 645 full blocks and a last block of 2,040 samples.
constexpr std::size_t kBlock = 2048;
constexpr double kTarget = 200.0;

using Samples = std::vector<std::int16_t>;

// This is CPU time for the whole process across all its threads, not wall time, so waiting does
// not count.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A voiced signal whose pitch glides between 90 and 220 Hz, with a few
// harmonics and a little noise: the period search sees changing periods as
// it would on speech.
Samples SpeechLike() {
  Samples pcm(static_cast<std::size_t>(kRate) * kSeconds);
  double phase = 0.0;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The pitch swings 155 ± 65 Hz, so from 90 to 220 Hz, at 0.7 Hz.
    const double pitch = 155.0 + 65.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t);
    // Adding to the phase step by step, instead of computing it from t times pitch, keeps the wave
    // continuous while the pitch changes.
    phase += 2.0 * std::numbers::pi * pitch / kRate;
    double v = 0.0;
    for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
    // A linear congruential step with a fixed seed, so every run times the same signal. Its top 16
    // bits, read as signed, give noise in [-1, 1).
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(static_cast<std::int16_t>(seed >> 16)) / 32768.0;
    // The peak stays within int16: the harmonic weights sum to about 2.283, so 9000 × 2.283 + 400
    // comes to about 20,950.
    pcm[i] = static_cast<std::int16_t>(std::lround(9000.0 * v + 400.0 * noise));
  }
  return pcm;
}

void Report(const char* name, double cpu) {
  // Worked example: 0.2 CPU seconds for the 60 s signal gives 300x, above the 200x target.
  const double ratio = kSeconds / cpu;
  std::printf("%-28s %10.0fx real time%s\n", name, ratio, ratio < kTarget ? "   BELOW TARGET" : "");
}

// One stage, called block by block on a copy of the signal.
void TimeStage(const char* name, const Samples& signal,
               const std::function<void(nxeffect::EffectState&, std::int16_t*, std::size_t)>& stage) {
  // Each stage gets its own fresh state, opened before the clock starts, so no stage inherits
  // another's history.
  nxeffect::EffectState state;
  if (!nxeffect::OpenEffectState(state, kRate)) {
    std::printf("%-28s cannot open a state\n", name);
    return;
  }
  // The stages change samples in place; working on a copy gives every stage the same original
  // input.
  Samples work = signal;
  const double start = CpuSeconds();
  for (std::size_t at = 0; at < work.size(); at += kBlock) {
    // The std::min call sizes the last block at 2,040 samples.
    stage(state, work.data() + at, std::min(kBlock, work.size() - at));
  }
  Report(name, CpuSeconds() - start);
  nxeffect::CloseEffectState(state);
}

// The whole pipeline with a handle configured as a preset would be.
void TimePipeline(const char* name, const Samples& signal, const std::function<void(VEAPI_HANDLE&)>& configure) {
  nxeffect::EffectState state;
  if (!nxeffect::OpenEffectState(state, kRate)) {
    std::printf("%-28s cannot open a state\n", name);
    return;
  }
  VEAPI_HANDLE handle;
  // After zeroing, every effect on the handle is off. inUse is set, both factors are 1, and then
  // configure changes only what the preset needs.
  std::memset(&handle, 0, sizeof handle);
  handle.inUse = 1;
  handle.pitchFactor = 1.0f;
  handle.durationFactor = 1.0f;
  handle.samplingRate = kRate;
  configure(handle);
  Samples out;
  std::size_t produced = 0;
  const double start = CpuSeconds();
  for (std::size_t at = 0; at < signal.size(); at += kBlock) {
    // On a failure the state is closed and no speed is reported for that line.
    if (!nxeffect::RunEffectPipeline(handle, state, signal.data() + at, std::min(kBlock, signal.size() - at), out)) {
      std::printf("%-28s pipeline failed\n", name);
      nxeffect::CloseEffectState(state);
      return;
    }
    produced += out.size();
  }
  Report(name, CpuSeconds() - start);
  nxeffect::CloseEffectState(state);
  // Checked after the report, so a pipeline that returned no samples still shows its speed but is
  // flagged.
  if (produced == 0) std::printf("%-28s produced nothing\n", name);
}

}  // namespace

int main() {
  const Samples signal = SpeechLike();
  std::printf("effect algorithms at %.0f Hz, %d s of audio in blocks of %zu (target %.0fx)\n", kRate, kSeconds, kBlock,
              kTarget);

  using nxeffect::EffectState;
  TimeStage("reverberation 0.5", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyReverb(s.reverb, 0.5f, x, n); });
  TimeStage("echo type 1", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyEcho(s.echo, 1, kRate, x, n); });
  TimeStage("feedback echo type 5", signal, [](EffectState& s, std::int16_t* x, std::size_t n) {
    nxeffect::ApplyFeedbackEcho(s.feedbackEcho, 5, kRate, x, n);
  });
  TimeStage("modulated delay type 9", signal, [](EffectState& s, std::int16_t* x, std::size_t n) {
    nxeffect::ApplyModulatedDelay(s.modulatedDelay, 9, kRate, x, n);
  });
  TimeStage("shaper type 1 (clip)", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyShaper(s.shaper, 1, x, n); });
  TimeStage("shaper type 6 (emphasis)", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyShaper(s.shaper, 6, x, n); });
  TimeStage("vibrato type 1", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyVibrato(s.vibrato, 1, kRate, x, n); });
  TimeStage("tremolo type 1", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplyTremolo(s.tremolo, 1, kRate, x, n); });
  TimeStage("swept delay type 1", signal,
            [](EffectState& s, std::int16_t* x, std::size_t n) { nxeffect::ApplySweptDelay(s.sweptDelay, 1, x, n); });

  // With nothing set, this line measures the cost of the pipeline's own pass, which the other
  // pipeline lines can be compared against.
  TimePipeline("pipeline, nothing set", signal, [](VEAPI_HANDLE&) {});
  TimePipeline("pitch 1.5874276", signal, [](VEAPI_HANDLE& h) { h.pitchFactor = 1.5874276f; });
  TimePipeline("pitch 0.74915904", signal, [](VEAPI_HANDLE& h) { h.pitchFactor = 0.74915904f; });
  TimePipeline("pitch 1.5, duration 0.667", signal, [](VEAPI_HANDLE& h) {
    h.pitchFactor = 1.5f;
    h.durationFactor = 0.6666667f;
  });
  TimePipeline("pitch 0.7, duration 2", signal, [](VEAPI_HANDLE& h) {
    h.pitchFactor = 0.7f;
    h.durationFactor = 2.0f;
  });
  TimePipeline("pitch sweep", signal, [](VEAPI_HANDLE& h) { h.pitchSweep = 1; });
  TimePipeline("double voice", signal, [](VEAPI_HANDLE& h) { h.doubleVoice = 1; });
  return 0;
}

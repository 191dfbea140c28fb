// The per-handle state of every effect stage, kept from one buffer call to
// the next so that a stream cut into blocks comes out as if processed whole.
// A closed state holds only scalars and empty pointers: the library keeps
// 1024 of them in static storage, and the delay lines live on the heap only
// while a handle is open.
#ifndef NXEFFECT_DSP_EFFECT_STATE_H
#define NXEFFECT_DSP_EFFECT_STATE_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nxeffect {

// Fixed line lengths: the positions wrap at these sizes, so they are part of
// each stage's result, not a tuning choice.
inline constexpr std::size_t kEchoLineLength = 44101;
inline constexpr std::size_t kModulatedDelayLineLength = 44099;
inline constexpr std::size_t kVibratoLineLength = 44101;
inline constexpr std::size_t kSweptDelayLineLength = 4096;
inline constexpr std::size_t kReverbRows = 1600;
inline constexpr std::size_t kReverbTaps = 10;

struct PitchSweepState {
  float direction = 1.0f;
  float step = 0.02f;
  float pitch = 0.5f;
};

struct ReverbState {
  std::unique_ptr<float[]> table;  // kReverbRows rows of kReverbTaps, row-major
  std::uint64_t visits = 0;
  float inputGain = 0.5f;
  float decay = 0.75f;
};

// Shared by the echo and the feedback echo; each has its own.
struct EchoState {
  std::unique_ptr<std::int16_t[]> line;  // kEchoLineLength
  std::size_t writePos = 0;
  std::size_t readPos = 4101;
  std::int32_t gain = 50;          // percent, of the running type
  std::int32_t customDelayMs = 0;  // type 6, copied from the handle's custom fields
  std::int32_t customGain = 50;    // percent, type 6
};

struct ModulatedDelayState {
  std::unique_ptr<std::int32_t[]> line;  // kModulatedDelayLineLength
  std::size_t writePos = 0;
  std::int64_t phase = 0;
};

struct ShaperState {
  std::int16_t carried = 0;  // last output of the de-emphasis
};

struct VibratoState {
  std::unique_ptr<std::int16_t[]> line;  // kVibratoLineLength
  std::size_t writeIndex = kVibratoLineLength;
  std::int16_t previousOutput = 0;
  std::int64_t phase = 0;
  std::int32_t customRateHz = 0;  // type 3
  std::int32_t customDepthMs = 0;
};

struct TremoloState {
  std::int64_t phase = 0;
  float mix = 1.0f;
  float customFloor = 0.0f;  // type 2
  float customRateHz = 0.0f;
};

struct SweptDelayState {
  std::unique_ptr<std::int16_t[]> line;  // kSweptDelayLineLength
  std::uint32_t writeIndex = 0;
  std::uint32_t readIndex1 = 0;
  std::uint32_t readIndex2 = 0;
  std::int16_t step = 13107;  // 0.2 samples per sample, 16.16 fixed point
  std::int32_t lowerBound = 0;
  std::int32_t upperBound = 0;
  std::int32_t accumulator = 0;  // 16.16 fixed point read distance
  std::int32_t dryPermille = 999;
  std::int32_t wetPermille = 999;
  std::int32_t feedbackPercent = -50;
};

struct EffectState {
  float rate = 0.0f;  // Hz, copied from the handle at every call
  PitchSweepState pitchSweep;
  ReverbState reverb;
  EchoState echo;
  EchoState feedbackEcho;
  ModulatedDelayState modulatedDelay;
  ShaperState shaper;
  VibratoState vibrato;
  TremoloState tremolo;
  SweptDelayState sweptDelay;
};

}  // namespace nxeffect

#endif  // NXEFFECT_DSP_EFFECT_STATE_H

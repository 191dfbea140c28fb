// The eight effect stages, in the order the pipeline runs them. Each works
// in place on n samples and keeps what it needs for the next block in its
// state; a type it does not know (0 among them) leaves samples and state
// alone. The state must be open (its lines allocated).
#ifndef NXEFFECT_DSP_STAGES_H
#define NXEFFECT_DSP_STAGES_H

#include <cstddef>
#include <cstdint>

#include "effect_state.h"

namespace nxeffect {

// Ten echoes of each sample, P, 2P, ... 10P samples later, where P is
// 1600 * factor samples (capped at 1600, and at 0.9 of a shorter block).
void ApplyReverb(ReverbState& state, float factor, std::int16_t* samples, std::size_t n) noexcept;

// One delayed copy (types 1 to 5, 6 = the custom delay and gain).
void ApplyEcho(EchoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept;

// Recirculating delayed copies, the same types as the echo.
void ApplyFeedbackEcho(EchoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept;

// Chorus, flanger and the like: a delay swept by a triangle (types 1 to 9).
void ApplyModulatedDelay(ModulatedDelayState& state, std::int32_t type, float rate, std::int16_t* samples,
                         std::size_t n) noexcept;

// Clipping and gating (types 1 to 5), pre-emphasis (6), de-emphasis (7).
void ApplyShaper(ShaperState& state, std::int32_t type, std::int16_t* samples, std::size_t n) noexcept;

// Pitch wobble through a sine-swept all-pass delay (types 1, 2, 3 = custom).
void ApplyVibrato(VibratoState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept;

// Gain swinging between a floor and 1 (types 1, 2 = custom).
void ApplyTremolo(TremoloState& state, std::int32_t type, float rate, std::int16_t* samples, std::size_t n) noexcept;

// A short delay swept back and forth, with feedback (type 1).
void ApplySweptDelay(SweptDelayState& state, std::int32_t type, std::int16_t* samples, std::size_t n) noexcept;

}  // namespace nxeffect

#endif  // NXEFFECT_DSP_STAGES_H

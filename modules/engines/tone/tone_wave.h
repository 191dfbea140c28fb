// The sound of an entry: a square-wave tone, then silence.
#pragma once

#include <cstdint>

#include "tone_plan.h"
#include "tone_prosody.h"

struct ToneWave {
  int32_t rate;
  int32_t frequency;  // Hz
  int16_t amplitude;
};

ToneWave tone_wave_make(int32_t rate, const ToneProsody* prosody);

// Writes samples [from, from + count) of entry into out.
void tone_wave_render(const ToneWave* wave, const ToneEntry* entry, int64_t from, int32_t count,
                      int16_t* out);

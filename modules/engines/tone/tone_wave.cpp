/*
 * Describes a square wave from an output rate and a prosody, then renders any window of an entry's
 * samples from that description. Because each sample depends only on its absolute index, an entry
 * rendered in several pieces matches one rendered at once.
 */
#include "tone_wave.h"

#include "tone_engine.h"

ToneWave tone_wave_make(int32_t rate, const ToneProsody* prosody) {
  // Volume is a percentage of the base amplitude, computed in 64 bits and clamped to INT16_MAX;
  // pitch likewise scales the base frequency.
  int64_t amplitude = static_cast<int64_t>(TONE_BASE_AMPLITUDE) * prosody->volume / 100;
  if (amplitude > INT16_MAX) amplitude = INT16_MAX;
  return ToneWave{rate, TONE_BASE_FREQUENCY * prosody->pitch / 100, static_cast<int16_t>(amplitude)};
}

void tone_wave_render(const ToneWave* wave, const ToneEntry* entry, int64_t from, int32_t count,
                      int16_t* out) {
  const int16_t high = wave->amplitude;
  const int16_t low = static_cast<int16_t>(-wave->amplitude);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t n = from + i;
    if (n >= entry->toneSamples) {
      out[i] = 0;
      continue;
    }
    // Counts elapsed half-periods: at rate 16000 and 400 Hz, samples 0 to 19 give 0 (high), 20 to
    // 39 give 1 (low), and 40 gives 2 (high), a 40-sample period.
    const int64_t halfPeriod = n * 2 * wave->frequency / wave->rate;
    out[i] = (halfPeriod % 2 == 0) ? high : low;
  }
}

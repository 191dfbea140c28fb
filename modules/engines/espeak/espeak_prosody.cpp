/*
 * Resolves requested prosody against the stored settings one field at a time, then translates the
 * result into espeak-ng's rate, pitch and volume. The pause is range-checked here but not passed
 * on to espeak-ng.
 */
#include "espeak_prosody.h"

#include "espeak_engine.h"

namespace {

// A value of -1 takes the stored value as it is, without checking it. Any other value must lie
// within low..high inclusive.
bool Resolve(int32_t requested, int32_t stored, int32_t low, int32_t high, int32_t* out) {
  if (requested == -1) {
    *out = stored;
    return true;
  }
  if (requested < low || requested > high) return false;
  *out = requested;
  return true;
}

}  // namespace

EspeakSettings DefaultSettings() {
  return EspeakSettings{
      {ESPEAK_PITCH_DEFAULT, ESPEAK_SPEED_DEFAULT, ESPEAK_VOLUME_DEFAULT, ESPEAK_PAUSE_DEFAULT}, 0, 0, 0};
}

bool ResolveProsody(const EspeakProsody& requested, const EspeakProsody& stored, EspeakProsody* resolved) {
  EspeakProsody out{};
  const bool valid = Resolve(requested.pitch, stored.pitch, ESPEAK_PITCH_MIN, ESPEAK_PITCH_MAX, &out.pitch) &&
                     Resolve(requested.speed, stored.speed, ESPEAK_SPEED_MIN, ESPEAK_SPEED_MAX, &out.speed) &&
                     Resolve(requested.volume, stored.volume, ESPEAK_VOLUME_MIN, ESPEAK_VOLUME_MAX, &out.volume) &&
                     Resolve(requested.pause, stored.pause, ESPEAK_PAUSE_MIN, ESPEAK_PAUSE_MAX, &out.pause);
  // The result is built in a local and written only when all four fields pass, so a failed call
  // leaves *resolved unchanged.
  if (valid) *resolved = out;
  return valid;
}

bool IsValidPauseMs(int32_t ms, bool allow_keep) {
  return (allow_keep && ms == -1) || (ms >= ESPEAK_PAUSE_MIN && ms <= ESPEAK_PAUSE_MAX);
}

NXESPEAK_PROSODY ToEspeakProsody(const EspeakProsody& prosody) {
  NXESPEAK_PROSODY espeak{};
  // Speed is a percentage of the normal rate: speed 150 gives 1.5 times ESPEAK_NORMAL_RATE_WPM,
  // truncated by integer division.
  espeak.rate = ESPEAK_NORMAL_RATE_WPM * prosody.speed / 100;
  espeak.pitch = prosody.pitch / 2;
  espeak.volume = prosody.volume;
  return espeak;
}

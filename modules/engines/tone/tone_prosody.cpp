/*
 * Validates and merges prosody and pause requests, where -1 in any field means "keep the stored
 * value". Each setter checks every value it was given before storing any, so a rejected request
 * leaves the settings as they were.
 */
#include "tone_prosody.h"

#include "tone_engine.h"

namespace {

// -1 is accepted whatever the range, as the keep marker.
bool InRangeOrKeep(int32_t value, int32_t low, int32_t high) {
  return value == -1 || (value >= low && value <= high);
}

int32_t KeepOr(int32_t requested, int32_t stored) { return requested == -1 ? stored : requested; }

}  // namespace

ToneSettings tone_settings_defaults(void) {
  ToneSettings settings{};
  // Comma, first and last pauses stay 0 from the value-initialisation above.
  settings.prosody = {TONE_PITCH_DEFAULT, TONE_SPEED_DEFAULT, TONE_VOLUME_DEFAULT, TONE_PAUSE_DEFAULT};
  return settings;
}

int tone_pause_is_valid_request(int32_t pause) {
  return InRangeOrKeep(pause, TONE_PAUSE_MIN, TONE_PAUSE_MAX) ? 1 : 0;
}

int tone_prosody_is_valid_request(const ToneProsody* requested) {
  // A single out-of-range field makes the whole request invalid.
  return InRangeOrKeep(requested->pitch, TONE_PITCH_MIN, TONE_PITCH_MAX) &&
                 InRangeOrKeep(requested->speed, TONE_SPEED_MIN, TONE_SPEED_MAX) &&
                 InRangeOrKeep(requested->volume, TONE_VOLUME_MIN, TONE_VOLUME_MAX) &&
                 tone_pause_is_valid_request(requested->pause)
             ? 1
             : 0;
}

ToneProsody tone_prosody_resolve(const ToneProsody* requested, const ToneProsody* stored) {
  // Field by field: requested {-1, 150, -1, -1} over stored {50, 100, 80, 0} gives {50, 150, 80,
  // 0}.
  return ToneProsody{KeepOr(requested->pitch, stored->pitch), KeepOr(requested->speed, stored->speed),
                     KeepOr(requested->volume, stored->volume), KeepOr(requested->pause, stored->pause)};
}

int tone_settings_set_prosody(ToneSettings* settings, const ToneProsody* requested) {
  if (!tone_prosody_is_valid_request(requested)) return TONE_ERR_ARGUMENT;
  settings->prosody = tone_prosody_resolve(requested, &settings->prosody);
  return 0;
}

int tone_settings_set_comma_pause(ToneSettings* settings, int32_t pause) {
  if (!tone_pause_is_valid_request(pause)) return TONE_ERR_ARGUMENT;
  settings->commaPause = KeepOr(pause, settings->commaPause);
  return 0;
}

int tone_settings_set_first_last(ToneSettings* settings, int32_t first, int32_t last) {
  // Both values are checked before either is stored.
  if (!tone_pause_is_valid_request(first) || !tone_pause_is_valid_request(last)) return TONE_ERR_ARGUMENT;
  settings->firstPause = KeepOr(first, settings->firstPause);
  settings->lastPause = KeepOr(last, settings->lastPause);
  return 0;
}

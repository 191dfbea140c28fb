// Prosody values and the settings a voice keeps between texts.
#pragma once

#include <cstdint>

struct ToneProsody {
  int32_t pitch;
  int32_t speed;
  int32_t volume;
  int32_t pause;  // extra ms after a sentence
};

// What the setters store; a text takes a copy when it starts.
struct ToneSettings {
  ToneProsody prosody;
  int32_t commaPause;  // extra ms after a word ending in ","
  int32_t firstPause;  // ms before the first word
  int32_t lastPause;   // ms after the last word
};

ToneSettings tone_settings_defaults(void);

// 1 when every value is -1 or within its range (pause values: 0..65535).
int tone_prosody_is_valid_request(const ToneProsody* requested);
int tone_pause_is_valid_request(int32_t pause);

// requested with each -1 replaced by the stored value.
ToneProsody tone_prosody_resolve(const ToneProsody* requested, const ToneProsody* stored);

// Stores the requested values (-1 leaves one alone): 0, or TONE_ERR_ARGUMENT
// with nothing changed when one is out of range.
int tone_settings_set_prosody(ToneSettings* settings, const ToneProsody* requested);
int tone_settings_set_comma_pause(ToneSettings* settings, int32_t pause);
int tone_settings_set_first_last(ToneSettings* settings, int32_t first, int32_t last);

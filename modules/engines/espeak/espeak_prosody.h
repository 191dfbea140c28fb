// Prosody values of the nx interface (ranges in espeak_engine.h) and their
// translation into espeak-ng's units.
#pragma once

#include <cstdint>

#include "espeak_host.h"

struct EspeakProsody {
  int32_t pitch;
  int32_t speed;
  int32_t volume;
  int32_t pause;
};

// The module's stored settings.
struct EspeakSettings {
  EspeakProsody prosody;
  int32_t comma_pause;
  int32_t first_pause;
  int32_t last_pause;
};

EspeakSettings DefaultSettings();

// -1 takes the stored value; false when another value is out of range.
bool ResolveProsody(const EspeakProsody& requested, const EspeakProsody& stored, EspeakProsody* resolved);

// 0..65535 ms, or -1 for "leave alone" when allow_keep.
bool IsValidPauseMs(int32_t ms, bool allow_keep);

NXESPEAK_PROSODY ToEspeakProsody(const EspeakProsody& prosody);

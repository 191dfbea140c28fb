/*
 * Converts between speech-dispatcher's -100..100 values, engine values and the plug-in's 0..100
 * percentages. PluginScale fixes each attribute's engine range, and WithinPluginScale fits a
 * voice's own range inside it. EngineValueFor maps a speech-dispatcher value onto that fitted
 * range. PluginPercentFor finds the percentage that the plug-in would turn back into the nearest
 * engine value.
 */
#include "attribute_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace sd_lorvane {

namespace {

// Rounds a / b to the nearest integer, halves away from zero; b > 0.
std::int64_t RoundedDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// What the plug-in makes of a percentage: lowest + percent * span / 100,
// truncated.
int PluginEngineValue(Attribute attribute, int percent) {
  const EngineRange scale = PluginScale(attribute);
  // For example, speed at 30 % is 50 + 30 * 350 / 100 = 155. The 64-bit product keeps large
  // percentages from overflowing.
  return static_cast<int>(scale.lowest + std::int64_t{percent} * (scale.highest - scale.lowest) / 100);
}

}  // namespace

EngineRange PluginScale(Attribute attribute) {
  switch (attribute) {
    case Attribute::kPitch:
      return {50, 100, 200};
    case Attribute::kSpeed:
      return {50, 100, 400};
    case Attribute::kVolume:
      return {0, 100, 500};
  }
  return {0, 0, 0};
}

EngineRange WithinPluginScale(Attribute attribute, EngineRange voice) {
  const EngineRange scale = PluginScale(attribute);
  EngineRange range;
  range.lowest = std::clamp(voice.lowest, scale.lowest, scale.highest);
  // The highest is clamped against the new lowest, and the normal against both, so even a reversed
  // or out-of-scale voice range comes out ordered.
  range.highest = std::clamp(voice.highest, range.lowest, scale.highest);
  range.normal = std::clamp(voice.normal, range.lowest, range.highest);
  return range;
}

int EngineValueFor(Attribute attribute, int speechd_value, EngineRange voice) {
  // Out-of-range input is clamped, so 150 acts as 100.
  const std::int64_t value = std::clamp(speechd_value, -100, 100);
  // With lowest 0 and normal 100, speech-dispatcher volume 0 gives 0 + RoundedDiv(100 * 100, 200)
  // = 50, and 100 gives the normal. Volume never rises above the normal.
  if (attribute == Attribute::kVolume) {
    // -100 silence (the lowest), 100 the normal.
    return static_cast<int>(voice.lowest + RoundedDiv((value + 100) * (voice.normal - voice.lowest), 200));
  }
  // Negative values scale toward the lowest. Pitch -50 with normal 100 and lowest 50 gives 100 +
  // RoundedDiv(-2500, 100) = 75.
  if (value < 0) return static_cast<int>(voice.normal + RoundedDiv(value * (voice.normal - voice.lowest), 100));
  // Positive values scale toward the highest with their own step, so the two halves around the
  // normal can differ in size.
  return static_cast<int>(voice.normal + RoundedDiv(value * (voice.highest - voice.normal), 100));
}

int PluginPercentFor(Attribute attribute, int engine_value) {
  const EngineRange scale = PluginScale(attribute);
  const std::int64_t span = scale.highest - scale.lowest;
  // For example, a speed engine value of 155 gives the guess (105 * 100) / 350 = 30; truncation
  // can put the best match one step either side.
  const std::int64_t guess = (std::int64_t{engine_value} - scale.lowest) * 100 / span;
  int best = 0;
  std::int64_t best_distance = -1;
  // The plug-in truncates, so the nearest may be a neighbour of the guess.
  for (std::int64_t candidate = guess - 1; candidate <= guess + 1; ++candidate) {
    // Candidates outside 0..100 are clamped, so an engine value beyond the scale yields 0 or 100.
    const int percent = static_cast<int>(std::clamp<std::int64_t>(candidate, 0, 100));
    const std::int64_t distance = std::llabs(std::int64_t{PluginEngineValue(attribute, percent)} - engine_value);
    // The strict less-than keeps the lowest candidate on a tie.
    if (best_distance < 0 || distance < best_distance) {
      best = percent;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace sd_lorvane

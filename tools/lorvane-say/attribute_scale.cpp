#include "attribute_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace say {

namespace {

// The plug-in's scale of one attribute: engine value = floor + percent * span / 100.
struct Scale {
  std::int64_t floor;
  std::int64_t span;
};

Scale ScaleOf(Attribute attribute) {
  switch (attribute) {
    case Attribute::kPitch:
      return {50, 150};
    case Attribute::kSpeed:
      return {50, 350};
    case Attribute::kVolume:
      return {0, 500};
  }
  return {0, 0};
}

// Integer division rounding toward the lower and the upper neighbour, for a
// positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

// What the plug-in reports for an engine value (truncation toward zero).
std::int64_t ReportedPercent(const Scale& scale, std::int64_t engine_value) {
  return (engine_value - scale.floor) * 100 / scale.span;
}

}  // namespace

const char* AttributeName(Attribute attribute) {
  switch (attribute) {
    case Attribute::kPitch:
      return "pitch";
    case Attribute::kSpeed:
      return "rate";
    case Attribute::kVolume:
      return "volume";
  }
  return "";
}

std::vector<AttributeRequest> RequestedAttributes(const Options& options) {
  std::vector<AttributeRequest> requests;
  if (options.pitch) requests.push_back({Attribute::kPitch, "--pitch", *options.pitch});
  if (options.rate) requests.push_back({Attribute::kSpeed, "--rate", *options.rate});
  if (options.volume) requests.push_back({Attribute::kVolume, "--volume", *options.volume});
  return requests;
}

PercentRange PercentagesWithin(const EngineSpan& span) {
  // A voice whose normal is silence or less cannot be scaled: only
  // "unchanged" is meaningful.
  if (span.normal <= 0) return {100, 100};
  return {static_cast<int>(CeilDiv(std::int64_t{span.lowest} * 100, span.normal)),
          static_cast<int>(FloorDiv(std::int64_t{span.highest} * 100, span.normal))};
}

std::optional<int> EngineValueFor(const EngineSpan& span, int percent) {
  // Unchanged is always possible, whatever the engine reports.
  if (percent == 100) return span.normal;
  const PercentRange range = PercentagesWithin(span);
  if (percent < range.lowest || percent > range.highest) return std::nullopt;
  // Within the range the product is not negative: round half up.
  return static_cast<int>((std::int64_t{span.normal} * percent + 50) / 100);
}

namespace plugin_scale {

int LowestEngineValue(Attribute attribute) { return static_cast<int>(ScaleOf(attribute).floor); }

int HighestEngineValue(Attribute attribute) {
  const Scale scale = ScaleOf(attribute);
  return static_cast<int>(scale.floor + scale.span);
}

int EngineValue(Attribute attribute, int percent) {
  const Scale scale = ScaleOf(attribute);
  return static_cast<int>(scale.floor + std::int64_t{percent} * scale.span / 100);
}

int NearestPercent(Attribute attribute, int engine_value) {
  const Scale scale = ScaleOf(attribute);
  const std::int64_t guess = (std::int64_t{engine_value} - scale.floor) * 100 / scale.span;
  int best = 0;
  std::int64_t best_distance = -1;
  // The plug-in truncates, so the nearest may be the guess's neighbour.
  for (std::int64_t candidate = guess - 1; candidate <= guess + 1; ++candidate) {
    const int percent = static_cast<int>(std::clamp<std::int64_t>(candidate, 0, 100));
    const std::int64_t distance = std::llabs(std::int64_t{EngineValue(attribute, percent)} - engine_value);
    if (best_distance < 0 || distance < best_distance) {
      best = percent;
      best_distance = distance;
    }
  }
  return best;
}

int EngineValueBehind(Attribute attribute, int reported_percent, std::optional<int> engine_default) {
  const Scale scale = ScaleOf(attribute);
  if (engine_default && ReportedPercent(scale, *engine_default) == reported_percent) return *engine_default;
  // The engine values v with ReportedPercent(v) == reported_percent.
  const std::int64_t lowest = scale.floor + CeilDiv(std::int64_t{reported_percent} * scale.span, 100);
  const std::int64_t highest = scale.floor + CeilDiv((std::int64_t{reported_percent} + 1) * scale.span, 100) - 1;
  return static_cast<int>((lowest + std::max(lowest, highest)) / 2);
}

}  // namespace plugin_scale

}  // namespace say

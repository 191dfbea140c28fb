// --pitch, --rate and --volume take a percentage of the voice's normal value
// (100 = unchanged). The SDK takes engine values, and the plug-in's exports
// take percentages of each attribute's whole scale (0 % its lowest engine
// value, 100 % its highest). This file converts between the three.
#pragma once

#include <optional>
#include <vector>

#include "options.h"

namespace say {

// The SDK's attribute numbers, which are also the plug-in's flags.
enum class Attribute { kPitch = 0, kSpeed = 1, kVolume = 2 };

struct AttributeRequest {
  Attribute attribute;
  const char* option;     // as it is written on the command line
  int percent_of_normal;  // 100 = the voice's normal
};

// How messages name an attribute: "pitch", "rate", "volume".
const char* AttributeName(Attribute attribute);

// The attributes the command line sets, in the order they are applied.
std::vector<AttributeRequest> RequestedAttributes(const Options& options);

// The engine values one attribute of a voice can take, and its normal one.
struct EngineSpan {
  int lowest;
  int normal;
  int highest;
};

// The percentages of normal whose engine values stay within a span.
struct PercentRange {
  int lowest;
  int highest;
};

PercentRange PercentagesWithin(const EngineSpan& span);

// The engine value for `percent` of the span's normal, rounded; nothing when
// the percentage lies outside PercentagesWithin(span). 100 is always taken.
std::optional<int> EngineValueFor(const EngineSpan& span, int percent);

// The plug-in's percentage scale.
namespace plugin_scale {

int LowestEngineValue(Attribute attribute);
int HighestEngineValue(Attribute attribute);

// The engine value the plug-in sets for `percent`.
int EngineValue(Attribute attribute, int percent);

// The percentage (0..100) whose engine value lies nearest `engine_value`.
int NearestPercent(Attribute attribute, int engine_value);

// The plug-in reports an engine value as a percentage truncated toward zero,
// so one report stands for a few engine values. This is `engine_default`
// when the report stands for it (a voice nobody changed yet), else the
// middle of the values the report stands for.
int EngineValueBehind(Attribute attribute, int reported_percent, std::optional<int> engine_default);

}  // namespace plugin_scale

}  // namespace say

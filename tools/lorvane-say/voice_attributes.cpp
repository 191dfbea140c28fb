/*
 * Asks a voice's engine, through the SDK, for an attribute's default and limits, and checks a
 * percentage request against them. InfoIdsOf maps each attribute to the engine's three information
 * ids, and AskEngine reads one of them. SpanOfVoice intersects the engine's limits with the
 * plug-in scale around a given normal. ResolveRequest either returns the engine value for the
 * request or prints the percentages the voice can take.
 */
#include "voice_attributes.h"

#include <algorithm>
#include <cstdio>

#include "engine/nx_engine.h"

namespace say {

namespace {

// The engine's information ids of one attribute.
struct InfoIds {
  int highest;
  int normal;
  int lowest;
};

InfoIds InfoIdsOf(Attribute attribute) {
  switch (attribute) {
    case Attribute::kPitch:
      return {NX_TTSINFO_PITCH_MAX, NX_TTSINFO_PITCH_DEFAULT, NX_TTSINFO_PITCH_MIN};
    case Attribute::kSpeed:
      return {NX_TTSINFO_SPEED_MAX, NX_TTSINFO_SPEED_DEFAULT, NX_TTSINFO_SPEED_MIN};
    case Attribute::kVolume:
      return {NX_TTSINFO_VOLUME_MAX, NX_TTSINFO_VOLUME_DEFAULT, NX_TTSINFO_VOLUME_MIN};
  }
  return {};
}

std::optional<int> AskEngine(const PluginFunctions& plugin, ENGINE_INFO* engine, int id) {
  int value = 0;
  // A null engine and a failed query both give nothing, so each caller falls back to its own
  // value.
  if (engine == nullptr || plugin.GetTTSInfo(engine, id, nullptr, &value, sizeof value) != 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> EngineDefault(const PluginFunctions& plugin, ENGINE_INFO* engine, Attribute attribute) {
  return AskEngine(plugin, engine, InfoIdsOf(attribute).normal);
}

EngineSpan SpanOfVoice(const PluginFunctions& plugin, ENGINE_INFO* engine, Attribute attribute, int normal) {
  const InfoIds ids = InfoIdsOf(attribute);
  // An engine that does not say leaves the plug-in's scale, and the SDK's
  // own check, as the limits.
  const int lowest =
      std::max(plugin_scale::LowestEngineValue(attribute),
               AskEngine(plugin, engine, ids.lowest).value_or(plugin_scale::LowestEngineValue(attribute)));
  // Taking the larger lowest and the smaller highest keeps the span inside both ranges. With a
  // plug-in scale of 50..200 and an engine reporting 30..300, the span is 50..200.
  const int highest =
      std::min(plugin_scale::HighestEngineValue(attribute),
               AskEngine(plugin, engine, ids.highest).value_or(plugin_scale::HighestEngineValue(attribute)));
  return {lowest, normal, highest};
}

std::optional<int> ResolveRequest(const AttributeRequest& request, const EngineSpan& span, const std::string& voice) {
  // Only when the percentage falls outside the span is the reachable percentage range worked out
  // and printed.
  const std::optional<int> value = EngineValueFor(span, request.percent_of_normal);
  if (value) return value;
  const PercentRange range = PercentagesWithin(span);
  std::fprintf(stderr,
               "lorvane-say: %s %d is beyond what the voice '%s' can do: give %d to %d "
               "(percent of its normal %s; 100 keeps it)\n",
               request.option, request.percent_of_normal, voice.c_str(), range.lowest, range.highest,
               AttributeName(request.attribute));
  // The message is already on standard error, so ApplyAttribute turns this empty result straight
  // into a usage exit.
  return std::nullopt;
}

}  // namespace say

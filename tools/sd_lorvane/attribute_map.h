// speech-dispatcher's rate, pitch and volume (-100 to 100) as the plug-in's
// percentages.
//
// The plug-in's exports take a percentage of each attribute's whole scale
// (pitch 50..200, speed 50..400, volume 0..500 in engine values; 0 % the
// lowest, 100 % the highest). speech-dispatcher's scales are relative to
// the voice: rate and pitch 0 is the voice's normal, -100 and 100 the
// slowest/lowest and fastest/highest it does; volume 100 is the voice's
// normal loudness (speech-dispatcher's default), 0 half of it, -100 silence.
#pragma once

namespace sd_lorvane {

// The plug-in's attribute flags.
enum class Attribute { kPitch = 0, kSpeed = 1, kVolume = 2 };

// Engine values of one attribute of one voice.
struct EngineRange {
  int lowest;
  int normal;
  int highest;
};

// The plug-in's scale of an attribute, in engine values.
EngineRange PluginScale(Attribute attribute);

// The voice's range narrowed to what the plug-in's scale reaches, with the
// normal inside it.
EngineRange WithinPluginScale(Attribute attribute, EngineRange voice);

// The engine value a speech-dispatcher value stands for; the value is
// clamped to -100..100 first.
int EngineValueFor(Attribute attribute, int speechd_value, EngineRange voice);

// The plug-in percentage (0..100) whose engine value lies nearest.
int PluginPercentFor(Attribute attribute, int engine_value);

}  // namespace sd_lorvane

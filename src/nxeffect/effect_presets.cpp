/*
 * Holds the fixed table of effect presets and turns a preset number into a handle's settings.
 * IsValidPreset checks the number against the table, and ApplyPreset indexes the table without
 * checking, so callers validate first, as OpenHandle does before claiming a handle. A preset sets
 * only the pitch and duration factors, five stage types and the two flags; ApplyPreset resets
 * every other setting to zero.
 */
#include "effect_presets.h"

#include <array>

namespace nxeffect {
namespace {

// Each field defaults to no change (factor 1.0, type 0, flag off), so a table entry names only the
// fields that differ.
struct Preset {
  float pitchFactor = 1.0f;
  float durationFactor = 1.0f;
  int32_t feedbackEchoType = 0;
  int32_t modulatedDelayType = 0;
  int32_t shaperType = 0;
  int32_t vibratoType = 0;
  int32_t sweptDelayType = 0;
  bool pitchSweep = false;
  bool doubleVoice = false;
};

// The position in the table is the preset number; entries left as {} apply no effect at all.
constexpr std::array<Preset, VEAPI_PRESET_COUNT> kPresets = {{
    {},                                                   // 0: none
    {.pitchFactor = 1.5874276f},                          // 1: higher voice
    {.pitchFactor = 0.74915904f},                         // 2: lower voice
    {.feedbackEchoType = 5},                              // 3
    {.modulatedDelayType = 9},                            // 4
    {.shaperType = 6},                                    // 5: pre-emphasis
    {.modulatedDelayType = 5},                            // 6
    {.vibratoType = 1},                                   // 7
    {.vibratoType = 2},                                   // 8
    {.sweptDelayType = 1},                                // 9
    {.pitchFactor = 1.5f, .durationFactor = 0.6666667f},  // 10: higher and faster
    {.pitchSweep = true},                                 // 11
    {.doubleVoice = true},                                // 12
    {.pitchFactor = 0.7f, .durationFactor = 2.0f},        // 13: lower and slower
}};

}  // namespace

// The unsigned cast turns a negative preset into a huge value, so one comparison rejects both
// ends: -1 becomes 4294967295 and fails, 13 passes, 14 fails.
bool IsValidPreset(int32_t preset) { return static_cast<uint32_t>(preset) < kPresets.size(); }

// The preset must already have passed IsValidPreset, since it indexes kPresets directly.
void ApplyPreset(VEAPI_HANDLE& handle, int32_t preset, float samplingRate, int32_t encoding) {
  const Preset& settings = kPresets[preset];
  handle.input = nullptr;
  handle.inputLength = 0;
  handle.outputLength = 0;
  handle.samplingRate = samplingRate;
  handle.encoding = encoding;
  // Reverb, echo, tremolo and every custom field are set to zero here because no preset names
  // them.
  handle.reverbFactor = 0.0f;
  handle.echoType = 0;
  handle.tremoloType = 0;
  handle.customEchoDelay = 0;
  handle.customEchoGain = 0;
  handle.customFeedbackEchoDelay = 0;
  handle.customFeedbackEchoGain = 0;
  handle.customVibratoRate = 0;
  handle.customVibratoDepth = 0;
  handle.customTremoloFloor = 0.0f;
  handle.customTremoloRate = 0.0f;

  handle.pitchFactor = settings.pitchFactor;
  handle.durationFactor = settings.durationFactor;
  handle.feedbackEchoType = settings.feedbackEchoType;
  handle.modulatedDelayType = settings.modulatedDelayType;
  handle.shaperType = settings.shaperType;
  handle.vibratoType = settings.vibratoType;
  handle.sweptDelayType = settings.sweptDelayType;
  // The handle stores the flags as 0 or 1 integers rather than bools.
  handle.pitchSweep = settings.pitchSweep ? 1 : 0;
  handle.doubleVoice = settings.doubleVoice ? 1 : 0;
}

}  // namespace nxeffect

// The plan of a text: its entries (words with their silence, pauses) with
// sample counts and text ranges, worked out once when the text starts.
#pragma once

#include <cstdint>

#include "tone_prosody.h"

enum ToneEntryKind { TONE_ENTRY_WORD = 1, TONE_ENTRY_PAUSE = 2 };

struct ToneEntry {
  int32_t kind;
  int32_t wordStart;
  int32_t wordEnd;
  int32_t sentenceStart;
  int32_t sentenceEnd;
  int32_t toneSamples;   // sounding samples at the start of the entry
  int32_t totalSamples;  // tone plus the silence after it
};

struct TonePlan {
  char* text;  // owned copy, zero-terminated
  int32_t textLength;
  ToneEntry* entries;  // owned
  int32_t entryCount;
  int64_t totalSamples;
};

struct ToneUserDictionary;

// What shapes the durations of a text.
struct TonePlanSetup {
  int32_t rate;
  ToneProsody prosody;  // resolved, within range
  int32_t commaPause;
  int32_t firstPause;
  int32_t lastPause;
  const ToneUserDictionary* dictionary = nullptr;  // the user dictionary of the text, if any
  int32_t wordGapMs = -1;                          // the configured gap after a word; -1 the rule's
};

// Builds the plan of text[0..length): 0, TONE_ERR_TOO_LONG or TONE_ERR_MEMORY.
int tone_plan_build(const char* text, int32_t length, const TonePlanSetup* setup, TonePlan* plan);

// A copy of from (text and entries) into to: 0 or TONE_ERR_MEMORY.
int tone_plan_copy(const TonePlan* from, TonePlan* to);

void tone_plan_release(TonePlan* plan);

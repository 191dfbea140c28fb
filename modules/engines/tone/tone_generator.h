// The frame protocol over one text: start, next frame, abandon, with the
// word timing of each frame. Shared by the nx module (one stream per thread
// slot) and the qw wrapper (one stream per channel handle).
#pragma once

#include <cstdint>

#include "tone_config.h"
#include "tone_plan.h"
#include "tone_prosody.h"
#include "tone_sync.h"
#include "tone_wave.h"

// One text being synthesized.
struct ToneStream {
  int32_t active;
  TonePlan plan;
  ToneWave wave;
  int32_t entryIndex;     // next entry to deliver
  int64_t offsetInEntry;  // samples of it already delivered
  int64_t samplesDone;
  int32_t entriesReported;
  int32_t callCount;  // frame calls of this text, the first being 1
  ToneConfig config;  // the failures to inject, as when the text started
};

// What the voice behind a stream supplies, read once per call.
struct ToneVoiceView {
  int32_t loaded;
  int32_t rate;
  ToneConfig config;
  ToneSettings settings;
  int32_t syncForm;  // ToneSyncForm
};

// The arguments of one frame call.
struct ToneFrameCall {
  const char* text;
  void* buffer;
  int* size;
  int state;
  void* syncOld;
  void* syncNew;
  ToneProsody requested;  // -1: the stored value
  int dictIdx = -1;       // user dictionary slot; -1 none
  int configIdx = -1;     // user configuration slot; -1 none
  // A plan made beforehand (a GPC object's): state 0 starts a copy of it
  // instead of planning text, with requested as its resolved prosody.
  const TonePlan* plan = nullptr;
};

// The plan of text as the voice speaks it with the requested prosody (-1:
// the stored value), which it resolves into *resolved: 0 or an error.
int tone_generator_plan(const ToneVoiceView* voice, const char* text, const ToneProsody* requested, int dictIdx,
                        int configIdx, TonePlan* plan, ToneProsody* resolved);

// Bytes of a frame at rate.
int32_t tone_generator_frame_bytes(int32_t rate);

// One frame call with the rules of tone_engine.h: the frame size query,
// state 0, 1 and 2. Returns NX_FRAME_MORE, NX_FRAME_LAST or an error.
int tone_generator_frame(ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call);

// Drops the text in progress, if any.
void tone_generator_abandon(ToneStream* stream);

// Share of the text delivered, 0 to 100 (100 when nothing is in progress).
int tone_generator_progress(const ToneStream* stream);

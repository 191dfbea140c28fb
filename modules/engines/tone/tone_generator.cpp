/*
 * Drives the frame protocol for one text through a ToneStream. tone_generator_frame answers the
 * size query (no text and no buffer) and abandons on state 2. Otherwise it checks the call, and on
 * state 0 it builds a plan, or copies a given one, before delivering a frame. Each frame renders
 * up to a tenth of a second of samples from the plan's entries, advancing entryIndex and
 * offsetInEntry, and reports the entries it completed in the sync form the voice asks for. After
 * the last entry, or on abandon, the stream is released and zeroed, so another text needs state 0
 * again.
 */
#include "tone_generator.h"

#include <cstring>

#include "engine/nx_engine.h"
#include "tone_engine.h"
#include "tone_userdict.h"

namespace {

// Sized for rates up to 48000 Hz, because a frame is rate / 10 samples.
constexpr int32_t kMaxFrameSamples = 48000 / 10;

// The frame's completed entries, for the sync report.
struct FrameReport {
  // Index of the first entry the frame could complete: entryIndex as the frame begins.
  int32_t first;
  // Entries finished within the frame. An entry still in progress at the end of the frame is not
  // counted.
  int32_t count;
};

// A sync report is written only when the voice's form matches and the caller supplied that form's
// structure.
bool WantsNewForm(const ToneVoiceView* voice, const ToneFrameCall* call) {
  return voice->syncForm == TONE_SYNC_FORM_NEW && call->syncNew != nullptr;
}

bool WantsOldForm(const ToneVoiceView* voice, const ToneFrameCall* call) {
  return voice->syncForm == TONE_SYNC_FORM_OLD && call->syncOld != nullptr;
}

// Only the new form receives entriesBefore, the number of entries reported to this text before the
// frame.
void Report(const ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call, FrameReport report,
            int32_t entriesBefore) {
  if (WantsNewForm(voice, call)) {
    tone_sync_report_new(static_cast<NX_SYNC_INFO_NEW*>(call->syncNew), &stream->plan, report.first, report.count,
                         entriesBefore);
  } else if (WantsOldForm(voice, call)) {
    tone_sync_report_old(static_cast<NX_SYNC_INFO_OLD*>(call->syncOld), &stream->plan, report.first, report.count);
  }
}

// Still fills the caller's sync structure, with no entries, on calls that deliver no audio:
// abandon and an injected frame result.
void ReportNothing(const ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  Report(stream, voice, call, FrameReport{0, 0}, stream->entriesReported);
}

// Abandons any earlier text first, so its plan is released even when this start fails. On failure
// the stream stays zeroed and inactive.
int Start(ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  tone_generator_abandon(stream);
  ToneProsody prosody{};
  const int built = call->plan != nullptr ? tone_plan_copy(call->plan, &stream->plan)
                                          : tone_generator_plan(voice, call->text, &call->requested, call->dictIdx,
                                                                call->configIdx, &stream->plan, &prosody);
  if (built != 0) return built;
  // Only the planning path fills prosody, so a copied plan takes the requested values resolved
  // against the voice's stored ones.
  if (call->plan != nullptr) prosody = tone_prosody_resolve(&call->requested, &voice->settings.prosody);
  stream->active = 1;
  // The wave is made only after the plan succeeded. config is a snapshot, so a later configuration
  // change leaves this text's injected failure as it was.
  stream->wave = tone_wave_make(voice->rate, &prosody);
  stream->config = voice->config;
  return 0;
}

// Renders the next frame into the caller's buffer; returns what it completed.
FrameReport RenderFrame(ToneStream* stream, void* buffer, int32_t* samples) {
  int16_t frame[kMaxFrameSamples];
  // For example, 22050 Hz gives 2205 samples per frame, 4410 bytes, matching
  // tone_generator_frame_bytes.
  const int32_t frameSamples = stream->wave.rate / 10;
  FrameReport report{stream->entryIndex, 0};
  int32_t produced = 0;
  // An entry can span several frames: offsetInEntry keeps the place inside it between calls.
  while (produced < frameSamples && stream->entryIndex < stream->plan.entryCount) {
    const ToneEntry* entry = &stream->plan.entries[stream->entryIndex];
    const int64_t remaining = entry->totalSamples - stream->offsetInEntry;
    // The smaller of what remains of the entry and the room left. With 2205 to fill, 1000 produced
    // and 5000 remaining, take is 1205, and the entry continues in the next frame.
    const int32_t take =
        static_cast<int32_t>(remaining < frameSamples - produced ? remaining : frameSamples - produced);
    tone_wave_render(&stream->wave, entry, stream->offsetInEntry, take, frame + produced);
    produced += take;
    stream->offsetInEntry += take;
    // An unfinished entry means the frame is full, so the loop condition ends it.
    if (stream->offsetInEntry < entry->totalSamples) continue;
    ++stream->entryIndex;
    stream->offsetInEntry = 0;
    // Stops after TONE_FRAME_MAX_ENTRIES completed entries even when room is left, so such a frame
    // is shorter than rate / 10 samples.
    if (++report.count == TONE_FRAME_MAX_ENTRIES) break;
  }
  // Only produced samples are copied; the last frame of a text is usually short.
  std::memcpy(buffer, frame, sizeof(int16_t) * static_cast<size_t>(produced));
  stream->samplesDone += produced;
  *samples = produced;
  return report;
}

// Argument errors (state, buffer, an unusable new-form sync structure) come before the loaded
// check. Text and prosody are checked only on state 0. State 1 without an active text is
// TONE_ERR_NO_TEXT.
int CheckCall(const ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  if (call->state != NX_FRAME_STATE_FIRST && call->state != NX_FRAME_STATE_NEXT) return TONE_ERR_ARGUMENT;
  if (call->buffer == nullptr) return TONE_ERR_ARGUMENT;
  if (WantsNewForm(voice, call) && !tone_sync_is_usable(static_cast<const NX_SYNC_INFO_NEW*>(call->syncNew))) {
    return TONE_ERR_ARGUMENT;
  }
  if (!voice->loaded) return TONE_ERR_NOT_LOADED;
  if (call->state == NX_FRAME_STATE_FIRST) {
    if (call->text == nullptr || !tone_prosody_is_valid_request(&call->requested)) return TONE_ERR_ARGUMENT;
  } else if (!stream->active) {
    return TONE_ERR_NO_TEXT;
  }
  return 0;
}

// Answers NX_FRAME_LAST with no bytes whether or not a text was in progress.
int Abandon(ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  ReportNothing(stream, voice, call);
  tone_generator_abandon(stream);
  *call->size = 0;
  return NX_FRAME_LAST;
}

// The next frame of a text in progress.
int Continue(ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  // The first call of a text counts as 1.
  ++stream->callCount;
  // With frameAt 3, the third call returns frameResult with no audio. The stream stays active, so
  // later state 1 calls go on rendering.
  if (stream->config.hasFrameResult && stream->callCount == stream->config.frameAt) {
    ReportNothing(stream, voice, call);
    *call->size = 0;
    return stream->config.frameResult;
  }
  int32_t samples = 0;
  // Read before the counter grows, so the report gets the count from before this frame.
  const int32_t entriesBefore = stream->entriesReported;
  const FrameReport report = RenderFrame(stream, call->buffer, &samples);
  stream->entriesReported += report.count;
  Report(stream, voice, call, report, entriesBefore);
  *call->size = samples * static_cast<int32_t>(sizeof(int16_t));
  // Answers MORE while any entry remains, even when this frame ended exactly on an entry boundary.
  // The final frame carries its samples and answers LAST.
  if (stream->entryIndex < stream->plan.entryCount) return NX_FRAME_MORE;
  tone_generator_abandon(stream);
  return NX_FRAME_LAST;
}

}  // namespace

// Resolves prosody before anything else, so *resolved is written even when the text is too long.
// text must be non-null for strlen.
int tone_generator_plan(const ToneVoiceView* voice, const char* text, const ToneProsody* requested, int dictIdx,
                        int configIdx, TonePlan* plan, ToneProsody* resolved) {
  *resolved = tone_prosody_resolve(requested, &voice->settings.prosody);
  const size_t length = std::strlen(text);
  if (length > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  // Taken as they are now: an unload while the text plays changes nothing
  // in it.
  const auto dictionary = tone_userdict_dictionary(dictIdx);
  const auto config = tone_userdict_config(configIdx);
  // A word gap of -1 is passed when no configuration slot is in use.
  const TonePlanSetup setup{voice->rate,
                            *resolved,
                            voice->settings.commaPause,
                            voice->settings.firstPause,
                            voice->settings.lastPause,
                            dictionary.get(),
                            config != nullptr ? config->wordGapMs : -1};
  // The cast to int32_t cannot overflow because length has been checked against
  // TONE_MAX_TEXT_BYTES.
  return tone_plan_build(text, static_cast<int32_t>(length), &setup, plan);
}

// Integer division: 11025 Hz gives 1102 samples, which is 2204 bytes.
int32_t tone_generator_frame_bytes(int32_t rate) { return rate / 10 * static_cast<int32_t>(sizeof(int16_t)); }

int tone_generator_frame(ToneStream* stream, const ToneVoiceView* voice, const ToneFrameCall* call) {
  // Checked first because every later path writes *size.
  if (call->size == nullptr) return TONE_ERR_ARGUMENT;
  if (call->state == NX_FRAME_STATE_ABANDON) return Abandon(stream, voice, call);
  // A size query ignores state; when no voice is loaded it answers for TONE_DEFAULT_RATE.
  if (call->text == nullptr && call->buffer == nullptr) {
    *call->size = tone_generator_frame_bytes(voice->loaded ? voice->rate : TONE_DEFAULT_RATE);
    return NX_FRAME_MORE;
  }
  const int checked = CheckCall(stream, voice, call);
  if (checked != 0) return checked;
  // Only state 0 starts a text; state 1 goes straight to the next frame.
  if (call->state == NX_FRAME_STATE_FIRST) {
    const int started = Start(stream, voice, call);
    if (started != 0) return started;
  }
  return Continue(stream, voice, call);
}

void tone_generator_abandon(ToneStream* stream) {
  tone_plan_release(&stream->plan);
  *stream = ToneStream{};
}

// Because the stream is reset after its last frame, a finished text reads 100. The product is
// 64-bit, so 33075 of 110250 samples gives 30.
int tone_generator_progress(const ToneStream* stream) {
  if (!stream->active || stream->plan.totalSamples == 0) return 100;
  return static_cast<int>(stream->samplesDone * 100 / stream->plan.totalSamples);
}

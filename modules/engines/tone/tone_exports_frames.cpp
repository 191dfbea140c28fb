// The frame calls, their sync structures, and whole texts to files.
#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_files.h"
#include "tone_voice.h"

namespace {

// Packs the frame arguments into one ToneFrameCall and hands it to tone_voice_frame with this
// module's sync form. dictIdx and configIdx default to -1 for the calls that take neither.
int Frame(const char* text, void* buffer, int* size, int state, int thread, void* syncOld, void* syncNew,
          ToneProsody requested, int* progress, int dictIdx = -1, int configIdx = -1) {
  const ToneFrameCall call{text, buffer, size, state, syncOld, syncNew, requested, dictIdx, configIdx};
  return tone_voice_frame(thread, &call, kToneSyncForm, progress);
}

}  // namespace

// The unnamed ints are accepted and dropped. Only text, buffer, size, state, thread, the two sync
// pointers, the prosody and dictIdx reach the frame call; configIdx stays -1.
TONE_NX_EXPORT int TONE_NX(TextToBufferEX)(int, const char* text, void* buffer, int* size, int state, int thread, int,
                                           void* syncOld, void* syncNew, int pitch, int speed, int volume, int pause,
                                           int dictIdx, int) {
  return Frame(text, buffer, size, state, thread, syncOld, syncNew, {pitch, speed, volume, pause}, nullptr, dictIdx);
}

// The same as TextToBufferEX, except that configIdx is passed on as well.
TONE_NX_EXPORT int TONE_NX(TextToBufferEX_UserConfig)(int, const char* text, void* buffer, int* size, int state,
                                                      int thread, int, void* syncOld, void* syncNew, int pitch,
                                                      int speed, int volume, int pause, int dictIdx, int,
                                                      int configIdx) {
  return Frame(text, buffer, size, state, thread, syncOld, syncNew, {pitch, speed, volume, pause}, nullptr, dictIdx,
               configIdx);
}

// Both sync pointers are null and there is no progress pointer, so dictIdx and configIdx stay at
// their default of -1.
TONE_NX_EXPORT int TONE_NX(TextToBuffer)(int, const char* text, void* buffer, int* size, int state, int thread, int,
                                         int pitch, int speed, int volume, int pause, int, int) {
  return Frame(text, buffer, size, state, thread, nullptr, nullptr, {pitch, speed, volume, pause}, nullptr);
}

// progress is handed on to tone_voice_frame, while both sync pointers stay null.
TONE_NX_EXPORT int TONE_NX(TextToPcmBuffer_ProgressBar)(int, const char* text, void* buffer, int* size, int state,
                                                        int thread, int, int* progress, int pitch, int speed,
                                                        int volume, int pause, int, int) {
  return Frame(text, buffer, size, state, thread, nullptr, nullptr, {pitch, speed, volume, pause}, progress);
}

// AllocSyncInfo_New and FreeSyncInfo_New form a pair. InitSyncInfo_New clears a structure,
// treating the pointer as NX_SYNC_INFO_NEW.
TONE_NX_EXPORT void* TONE_NX(AllocSyncInfo_New)(void) { return tone_sync_allocate(); }

TONE_NX_EXPORT void TONE_NX(FreeSyncInfo_New)(void* syncInfo) { tone_sync_release(syncInfo); }

TONE_NX_EXPORT void TONE_NX(InitSyncInfo_New)(void* syncInfo) {
  tone_sync_clear(static_cast<NX_SYNC_INFO_NEW*>(syncInfo));
}

// There is no thread or buffer here. tone_files_write_wave runs the whole frame loop itself over a
// snapshot view taken with this module's sync form.
TONE_NX_EXPORT int TONE_NX(TextToFile)(const char* text, const char* path, int, int pitch, int speed, int volume,
                                       int pause, int, int) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  const ToneProsody requested{pitch, speed, volume, pause};
  return tone_files_write_wave(&view, text, &requested, path);
}

// Always asks for TONE_LIPSYNC_PHONEMES, the phoneme numbers of each plan entry. The int result is
// narrowed to int16_t.
TONE_NX_EXPORT int16_t TONE_NX(TextToLipSyncLog)(const char* text, const char* logPath, int, int pitch, int speed,
                                                 int volume, int pause, int, int) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  const ToneProsody requested{pitch, speed, volume, pause};
  return static_cast<int16_t>(tone_files_write_lipsync(&view, text, &requested, logPath, TONE_LIPSYNC_PHONEMES));
}

TONE_NX_EXPORT int16_t TONE_NX(TextToSampaLipSyncLog)(const char* text, const char* logPath, int, int pitch, int speed,
                                                      int volume, int pause, int, int, int sampaFormat) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  const ToneProsody requested{pitch, speed, volume, pause};
  // sampaFormat is checked before the writer sees it. TONE_LIPSYNC_PHONEMES is therefore refused
  // here, although tone_files_write_lipsync accepts it.
  if (sampaFormat != TONE_SAMPA_DECIMAL && sampaFormat != TONE_SAMPA_CHARACTERS) return TONE_ERR_ARGUMENT;
  return static_cast<int16_t>(tone_files_write_lipsync(&view, text, &requested, logPath, sampaFormat));
}

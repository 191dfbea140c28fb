// GPC objects (see tone_gpc.h) and synthesis from them.
#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_gpc.h"
#include "tone_voice.h"

namespace {

int32_t Choose(int32_t argument, int32_t stored) { return argument != -1 ? argument : stored; }

}  // namespace

// Size call (state -1): the counts of text. Fill call (state 1): the object.
TONE_EXPORT int TONE_NX(TextToGPC_UserConfig)(const char* text, void* gpc, int* count1, int* count2, int state,
                                              int, int, int pitch, int speed, int volume, int pause, int dictIdx,
                                              int textType, int configIdx) {
  if (state == -1) return tone_gpc_counts(text, count1, count2);
  if (state != 1) return TONE_ERR_ARGUMENT;
  const ToneProsody prosody{pitch, speed, volume, pause};
  const int filled = tone_gpc_fill(gpc, text, &prosody, dictIdx, textType, configIdx);
  if (filled == 1 && count1 != nullptr && count2 != nullptr) tone_gpc_get(gpc, count1, count2, nullptr, nullptr, nullptr, nullptr, nullptr);
  return filled;
}

// The frame protocol over the object's text; a prosody argument of -1 takes
// the object's value, and that one, when -1, the stored setting.
TONE_EXPORT int TONE_NX(GPCToBufferEX_UserConfig)(int, void* gpc, void* buffer, int* size, int state, int thread,
                                                  int, void* syncOld, void* syncNew, int pitch, int speed,
                                                  int volume, int pause, int, int, int) {
  const bool sizeQuery = gpc == nullptr && buffer == nullptr && state == -1;
  const ToneGpc* object = tone_gpc_from(gpc);
  if (!sizeQuery && object == nullptr && state != NX_FRAME_STATE_ABANDON) return TONE_ERR_ARGUMENT;
  ToneProsody requested{pitch, speed, volume, pause};
  if (object != nullptr) {
    requested = ToneProsody{Choose(pitch, object->prosody.pitch), Choose(speed, object->prosody.speed),
                            Choose(volume, object->prosody.volume), Choose(pause, object->prosody.pause)};
  }
  const char* text = object != nullptr ? tone_gpc_text(object) : nullptr;
  const ToneFrameCall call{text, buffer, size, sizeQuery ? NX_FRAME_STATE_FIRST : state, syncOld, syncNew,
                           requested};
  return tone_voice_frame(thread, &call, kToneSyncForm, nullptr);
}

TONE_EXPORT void* TONE_NX(AllocGPC)(int count1, int count2, const char* text) {
  return tone_gpc_allocate(count1, count2, text);
}

TONE_EXPORT int TONE_NX(FreeGPC)(void* gpc) { return tone_gpc_free(gpc); }

TONE_EXPORT void* TONE_NX(CloneGPC)(void* gpc) { return tone_gpc_clone(gpc); }

TONE_EXPORT int TONE_NX(CopyGPC)(void* source, void* target) { return tone_gpc_copy(source, target); }

TONE_EXPORT int TONE_NX(GetGPC)(void* gpc, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6,
                                void* out7) {
  return tone_gpc_get(gpc, out1, out2, out3, out4, out5, out6, out7);
}

TONE_EXPORT void* TONE_NX(ChangeGPC)(int* result, void* gpc, void* target, void* replacement, void* context,
                                     int option) {
  return tone_gpc_change(result, gpc, target, replacement, context, option);
}

TONE_EXPORT int TONE_NX(WriteGPCToFile)(void* gpc, const char* path) { return tone_gpc_write(gpc, path); }

TONE_EXPORT void* TONE_NX(LoadGPCFromFile)(const char* path) { return tone_gpc_load(path); }

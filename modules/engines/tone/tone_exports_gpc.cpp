// GPC objects (see tone_gpc.h) and synthesis from them.
#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_gpc.h"
#include "tone_voice.h"

// Size call (state -1): the counts of text. Fill call (state 1): the object.
TONE_NX_EXPORT int TONE_NX(TextToGPC_UserConfig)(const char* text, void* gpc, int* count1, int* count2, int state, int,
                                                 int, int pitch, int speed, int volume, int pause, int dictIdx, int,
                                                 int configIdx) {
  // State -1 only reports the counts. State 1 fills gpc and the counts, and any other state is
  // TONE_ERR_ARGUMENT. dictIdx and configIdx reach only the fill.
  const ToneProsody requested{pitch, speed, volume, pause};
  if (state == -1) return tone_gpc_counts(text, &requested, count1, count2);
  if (state != 1) return TONE_ERR_ARGUMENT;
  return tone_gpc_fill(gpc, text, &requested, dictIdx, configIdx, count1, count2);
}

// The frame size query is a null object and buffer with state -1; the
// object then renders itself (tone_gpc.h).
TONE_NX_EXPORT int TONE_NX(GPCToBufferEX_UserConfig)(int, void* gpc, void* buffer, int* size, int state, int, int,
                                                     void*, void*, int, int, int, int, int, int, int) {
  // Only this exact combination is a size query: a null gpc, a null buffer and state -1. It needs
  // no object and answers one frame's byte count at the current view's rate, together with
  // NX_FRAME_MORE.
  if (gpc == nullptr && buffer == nullptr && state == -1) {
    if (size == nullptr) return TONE_ERR_ARGUMENT;
    *size = tone_generator_frame_bytes(tone_voice_view(kToneSyncForm).rate);
    return NX_FRAME_MORE;
  }
  // Every other call goes to the object, including a null gpc that comes with a buffer.
  return tone_gpc_render(gpc, buffer, size, state);
}

TONE_NX_EXPORT void* TONE_NX(AllocGPC)(int count1, int count2, const char* text) {
  return tone_gpc_allocate(count1, count2, text);
}

TONE_NX_EXPORT int TONE_NX(FreeGPC)(void* gpc) { return tone_gpc_free(gpc); }

TONE_NX_EXPORT void* TONE_NX(CloneGPC)(void* gpc) { return tone_gpc_clone(gpc); }

TONE_NX_EXPORT int TONE_NX(CopyGPC)(void* source, void* target) { return tone_gpc_copy(source, target); }

TONE_NX_EXPORT int TONE_NX(GetGPC)(void* gpc, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6,
                                   void* out7) {
  return tone_gpc_get(gpc, out1, out2, out3, out4, out5, out6, out7);
}

// The unnamed fifth pointer is ignored. result, gpc, target, replacement and option go to
// tone_gpc_change, and its pointer is returned.
TONE_NX_EXPORT void* TONE_NX(ChangeGPC)(int* result, void* gpc, void* target, void* replacement, void*, int option) {
  return tone_gpc_change(result, gpc, target, replacement, option);
}

// Writing and loading both pass the module's language suffix alongside the path.
TONE_NX_EXPORT int TONE_NX(WriteGPCToFile)(void* gpc, const char* path) {
  return tone_gpc_write(gpc, path, kToneLanguageSuffix);
}

TONE_NX_EXPORT void* TONE_NX(LoadGPCFromFile)(const char* path) { return tone_gpc_load(path, kToneLanguageSuffix); }

// GPC objects (see espeak_gpc.h) and synthesis from them.
#include "espeak_exports.h"
#include "espeak_gpc.h"

// Size call (state -1): the counts of text. Fill call (state 1): the object.
ESPEAK_NX_EXPORT int ESPEAK_NX(TextToGPC_UserConfig)(const char* text, void* gpc, int* count1, int* count2, int state,
                                                     int, int, int pitch, int speed, int volume, int, int, int, int) {
  // State -1 asks espeak_gpc_counts for the two counts of text. State 1 fills gpc from text with
  // the given pitch, speed and volume, using the counts. Any other state is refused before any
  // work is done.
  return EspeakGuard<int>(ESPEAK_ERR_SYNTHESIS, [&] {
    if (state == -1) return espeak_gpc_counts(text, count1, count2);
    if (state != 1) return ESPEAK_ERR_ARGUMENT;
    return espeak_gpc_fill(gpc, text, pitch, speed, volume, count1, count2);
  });
}

// The frame size query is a null object and buffer with state -1.
ESPEAK_NX_EXPORT int ESPEAK_NX(GPCToBufferEX_UserConfig)(int, void* gpc, void* buffer, int* size, int state, int, int,
                                                         void*, void*, int, int, int, int, int, int, int) {
  // Answered outside the guard and without a loaded voice: the frame size in bytes, 2205 samples ×
  // 2 = 4410, with NX_FRAME_MORE as the result.
  if (gpc == nullptr && buffer == nullptr && state == -1) {
    if (size == nullptr) return ESPEAK_ERR_ARGUMENT;
    *size = ESPEAK_FRAME_SAMPLES * 2;
    return NX_FRAME_MORE;
  }
  // Every other call goes to espeak_gpc_render, including a size query that names an object. It
  // takes no prosody, sync or slot arguments, which are ignored here.
  return EspeakGuard<int>(ESPEAK_ERR_SYNTHESIS, [&] { return espeak_gpc_render(gpc, buffer, size, state); });
}

ESPEAK_NX_EXPORT void* ESPEAK_NX(AllocGPC)(int count1, int count2, const char* text) {
  // Result is a pointer, so the integral branch of EspeakGuard does not apply and any exception,
  // bad_alloc included, yields null.
  return EspeakGuard<void*>(nullptr, [&]() -> void* { return espeak_gpc_allocate(count1, count2, text); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(FreeGPC)(void* gpc) {
  // A thrown bad_alloc gives ESPEAK_ERR_MEMORY; any other exception gives ESPEAK_ERR_ARGUMENT.
  return EspeakGuard<int>(ESPEAK_ERR_ARGUMENT, [&] { return espeak_gpc_free(gpc); });
}

ESPEAK_NX_EXPORT void* ESPEAK_NX(CloneGPC)(void* gpc) {
  // As with AllocGPC, any exception yields null.
  return EspeakGuard<void*>(nullptr, [&]() -> void* { return espeak_gpc_clone(gpc); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(CopyGPC)(void* source, void* target) {
  // Here bad_alloc and every other exception both give ESPEAK_ERR_MEMORY.
  return EspeakGuard<int>(ESPEAK_ERR_MEMORY, [&] { return espeak_gpc_copy(source, target); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(GetGPC)(void* gpc, void* out1, void* out2, void* out3, void* out4, void* out5,
                                       void* out6, void* out7) {
  return EspeakGuard<int>(ESPEAK_ERR_ARGUMENT,
                          [&] { return espeak_gpc_get(gpc, out1, out2, out3, out4, out5, out6, out7); });
}

ESPEAK_NX_EXPORT void* ESPEAK_NX(ChangeGPC)(int* result, void* gpc, void* target, void* replacement, void*,
                                            int option) {
  // The status goes to result through espeak_gpc_change; the unnamed argument is ignored.
  return EspeakGuard<void*>(nullptr,
                            [&]() -> void* { return espeak_gpc_change(result, gpc, target, replacement, option); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(WriteGPCToFile)(void* gpc, const char* path) {
  // Writing and loading both pass this module's language suffix to the GPC code.
  return EspeakGuard<int>(ESPEAK_ERR_FILE, [&] { return espeak_gpc_write(gpc, path, kEspeakLanguageSuffix); });
}

ESPEAK_NX_EXPORT void* ESPEAK_NX(LoadGPCFromFile)(const char* path) {
  // Any exception yields a null object.
  return EspeakGuard<void*>(nullptr, [&]() -> void* { return espeak_gpc_load(path, kEspeakLanguageSuffix); });
}

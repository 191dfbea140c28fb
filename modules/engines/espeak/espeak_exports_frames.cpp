// The frame calls and their sync structures.
#include "espeak_exports.h"
#include "espeak_module.h"
#include "espeak_sync.h"

namespace {

// Shared body of the three frame calls. It packs the arguments into an EspeakFrameCall, and
// espeak_module_frame handles the thread slot. A thrown bad_alloc becomes ESPEAK_ERR_MEMORY and
// any other exception ESPEAK_ERR_SYNTHESIS. TextToBuffer passes neither slot and so gets -1 for
// both.
int Frame(const char* text, void* buffer, int* size, int state, int thread, void* syncOld, void* syncNew,
          EspeakProsody requested, int dictIdx = -1, int configIdx = -1) {
  const EspeakFrameCall call{text, buffer, size, state, syncOld, syncNew, requested, dictIdx, configIdx};
  return EspeakGuard<int>(ESPEAK_ERR_SYNTHESIS, [&] { return espeak_module_frame(thread, call); });
}

}  // namespace

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToBufferEX)(int, const char* text, void* buffer, int* size, int state, int thread,
                                               int, void* syncOld, void* syncNew, int pitch, int speed, int volume,
                                               int pause, int dictIdx, int) {
  // Takes the dictionary slot but no configuration, so configIdx stays -1.
  return Frame(text, buffer, size, state, thread, syncOld, syncNew, {pitch, speed, volume, pause}, dictIdx);
}

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToBufferEX_UserConfig)(int, const char* text, void* buffer, int* size, int state,
                                                          int thread, int, void* syncOld, void* syncNew, int pitch,
                                                          int speed, int volume, int pause, int dictIdx, int,
                                                          int configIdx) {
  // The only frame call that passes a configuration slot as well as a dictionary slot.
  return Frame(text, buffer, size, state, thread, syncOld, syncNew, {pitch, speed, volume, pause}, dictIdx, configIdx);
}

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToBuffer)(int, const char* text, void* buffer, int* size, int state, int thread, int,
                                             int pitch, int speed, int volume, int pause, int, int) {
  // Both sync pointers are null, so no word timing is requested, and both slot arguments stay -1.
  return Frame(text, buffer, size, state, thread, nullptr, nullptr, {pitch, speed, volume, pause});
}

// Structures from this call are given back through FreeSyncInfo_New, which hands them to
// espeak_sync_release.
ESPEAK_NX_EXPORT void* ESPEAK_NX(AllocSyncInfo_New)(void) { return espeak_sync_allocate(); }

ESPEAK_NX_EXPORT void ESPEAK_NX(FreeSyncInfo_New)(void* syncInfo) { espeak_sync_release(syncInfo); }

ESPEAK_NX_EXPORT void ESPEAK_NX(InitSyncInfo_New)(void* syncInfo) {
  // The opaque pointer is taken as NX_SYNC_INFO_NEW and reset by espeak_sync_clear.
  espeak_sync_clear(static_cast<NX_SYNC_INFO_NEW*>(syncInfo));
}

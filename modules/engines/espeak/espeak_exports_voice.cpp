// Voice database, version, information and the stored settings (the
// version numbers are the module's own: espeak_exports_module.cpp.in).
#include "espeak_exports.h"
#include "espeak_info.h"
#include "module_memory.h"
#include "espeak_module.h"

namespace {

int16_t Load(const char* dbPath) {
  return EspeakGuard<int16_t>(ESPEAK_LOAD_ERR_VOICE, [dbPath] { return static_cast<int16_t>(espeak_module_load(dbPath)); });
}

int16_t Unload() {
  return EspeakGuard<int16_t>(ESPEAK_ERR_MEMORY, [] { return static_cast<int16_t>(espeak_module_unload()); });
}

// An extended load takes a path only: espeak-ng's data cannot be handed
// over in memory.
int16_t LoadExtended(const char* dbPath, const void* dbImage, int dbImageSize) {
  if (dbImage != nullptr && dbImageSize > 0) return ESPEAK_ERR_UNSUPPORTED;
  return Load(dbPath);
}

}  // namespace

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOADTTS)(int, int, const char* dbPath, const char*) { return Load(dbPath); }

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOADTTS)(int) { return Unload(); }

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOADTTS_EXT)(void*, int, const char* dbPath, const char*, int, const void* dbImage,
                                                const char*, int dbImageSize) {
  return LoadExtended(dbPath, dbImage, dbImageSize);
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOADTTS_EXT)(int) { return Unload(); }

ESPEAK_NX_EXPORT int ESPEAK_NX(VerifyTTS)(int, const char* dbPath) {
  return EspeakGuard<int>(ESPEAK_LOAD_ERR_VOICE, [dbPath] { return espeak_module_verify(dbPath); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(GetTTSInfo)(int id, char*, int* out, int size) {
  return espeak_info_answer(id, out, size);
}

ESPEAK_NX_EXPORT const char* ESPEAK_NX(GetDefVersion)(void) { return kEspeakVersionText; }

ESPEAK_NX_EXPORT const char* ESPEAK_NX(GetSpeakerName)(int) {
  return EspeakGuard<const char*>("", [] { return espeak_module_speaker_name(); });
}

ESPEAK_NX_EXPORT int ESPEAK_NX(SetPitchSpeedVolumePause)(int pitch, int speed, int volume, int pause, int) {
  return espeak_module_set_prosody(EspeakProsody{pitch, speed, volume, pause});
}

ESPEAK_NX_EXPORT int ESPEAK_NX(GetPitchSpeedVolumePause)(int* pitch, int* speed, int* volume, int* pause, int) {
  const EspeakProsody stored = espeak_module_settings().prosody;
  if (pitch != nullptr) *pitch = stored.pitch;
  if (speed != nullptr) *speed = stored.speed;
  if (volume != nullptr) *volume = stored.volume;
  if (pause != nullptr) *pause = stored.pause;
  return 1;
}

ESPEAK_NX_EXPORT int ESPEAK_NX(SetCommaPause)(int pause, int) { return espeak_module_set_comma_pause(pause); }

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(GetCommaPause)(int* pause, int) {
  if (pause == nullptr) return ESPEAK_ERR_ARGUMENT;
  *pause = espeak_module_settings().comma_pause;
  return 1;
}

ESPEAK_NX_EXPORT int ESPEAK_NX(SetFirstLastPause)(int first, int last) {
  return espeak_module_set_first_last(first, last);
}

ESPEAK_NX_EXPORT int ESPEAK_NX(GetFirstLastPause)(int* first, int* last) {
  if (first == nullptr && last == nullptr) return ESPEAK_ERR_ARGUMENT;
  const EspeakSettings settings = espeak_module_settings();
  if (first != nullptr) *first = settings.first_pause;
  if (last != nullptr) *last = settings.last_pause;
  return 1;
}

ESPEAK_NX_EXPORT void ESPEAK_NX(SetMemoryFuncPtr)(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release,
                                                  NXAPI_REALLOC_FUNC resize) {
  module_memory_set_hooks(allocate, release, resize);
}

// Nothing is held after a load but the voice's name.
ESPEAK_NX_EXPORT void ESPEAK_NX(DestroyWindow)(void) {}

// The highlight type and the parenthesis count change nothing espeak-ng
// reads; the SDK sets the first before every text, so they are checked and
// accepted.
ESPEAK_NX_EXPORT int ESPEAK_NX(SetTextTypeForHighlight)(int highlight) {
  return highlight == 0 || highlight == 1 ? 0 : ESPEAK_ERR_ARGUMENT;
}

ESPEAK_NX_EXPORT int ESPEAK_NX(SetParenthesisCharNumber)(int charNumber) {
  return charNumber >= 0 ? 0 : ESPEAK_ERR_ARGUMENT;
}

// espeak-ng has no emphasis factor to set.
ESPEAK_NX_EXPORT int ESPEAK_NX(SetEmphasisFactor)(int, int) { return ESPEAK_ERR_UNSUPPORTED; }

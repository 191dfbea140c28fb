// Voice database, versions, information and the stored settings.
#include <cstring>

#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_info.h"
#include "tone_voice.h"

namespace {

// Narrows to int16_t, the return type of the load entry points.
int16_t LoadResult(int result) { return static_cast<int16_t>(result); }

// An extended load: the in-memory database when one is given, else the path.
int16_t LoadExtended(const char* dbPath, const void* dbImage, const char* dbImageName, int dbImageSize) {
  // The image is used only when it is non-null with a positive size, and its name falls back to
  // dbPath when dbImageName is null. A null image or a size of 0 loads from dbPath instead.
  if (dbImage != nullptr && dbImageSize > 0) {
    return LoadResult(tone_voice_load_image(dbImageName != nullptr ? dbImageName : dbPath, dbImage, dbImageSize));
  }
  return LoadResult(tone_voice_load(dbPath));
}

}  // namespace

// The two leading ints and the trailing string are ignored; only dbPath reaches tone_voice_load.
TONE_NX_EXPORT int16_t TONE_NX(LOADTTS)(int, int, const char* dbPath, const char*) {
  return LoadResult(tone_voice_load(dbPath));
}

TONE_NX_EXPORT int16_t TONE_NX(UNLOADTTS)(int) { return LoadResult(tone_voice_unload()); }

// LOADTTS_EXT and LOADTTS_EMB behave identically: both go through LoadExtended and ignore their
// handle, int and string arguments.
TONE_NX_EXPORT int16_t TONE_NX(LOADTTS_EXT)(void*, int, const char* dbPath, const char*, int, const void* dbImage,
                                            const char* dbImageName, int dbImageSize) {
  return LoadExtended(dbPath, dbImage, dbImageName, dbImageSize);
}

TONE_NX_EXPORT int16_t TONE_NX(LOADTTS_EMB)(void*, int, const char* dbPath, const char*, int, const void* dbImage,
                                            const char* dbImageName, int dbImageSize) {
  return LoadExtended(dbPath, dbImage, dbImageName, dbImageSize);
}

// The same unload as UNLOADTTS.
TONE_NX_EXPORT int16_t TONE_NX(UNLOADTTS_EXT)(int) { return LoadResult(tone_voice_unload()); }

// Whether dbPath could be loaded, without loading it.
TONE_NX_EXPORT int TONE_NX(VerifyTTS)(int, const char* dbPath) {
  // Reads only the configuration into a local ToneConfig. A failing read answers its own code;
  // otherwise the answer is the config's loadResult.
  ToneConfig config;
  const int result = tone_config_load(dbPath, &config);
  return result != TONE_LOAD_OK ? result : config.loadResult;
}

TONE_NX_EXPORT int TONE_NX(GetTTSInfo)(int id, char*, int* out, int size) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  // With no voice loaded, tone_info_answer gets a null config but still the view's rate.
  return tone_info_answer(id, view.rate, view.loaded ? &view.config : nullptr, out, size);
}

TONE_NX_EXPORT int TONE_NX(GetDBInfo)(int id, int, void* value, int size) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  // Only id 1, the config's dbInfo, is answered. The checks run as id, then buffer, then loaded,
  // so an unknown id gives TONE_ERR_UNSUPPORTED even with a null value.
  if (id != 1) return TONE_ERR_UNSUPPORTED;
  if (value == nullptr || size < static_cast<int>(sizeof(int))) return TONE_ERR_BUFFER;
  if (!view.loaded) return TONE_ERR_NOT_LOADED;
  std::memcpy(value, &view.config.dbInfo, sizeof(int));
  return 0;
}

TONE_NX_EXPORT int TONE_NX(DoesSupportEmphasis)(int) {
  const ToneVoiceView view = tone_voice_view(kToneSyncForm);
  // Answers 0 when no voice is loaded.
  return view.loaded ? view.config.emphasis : 0;
}

TONE_NX_EXPORT const char* TONE_NX(GetDefVersion)(void) { return kToneVersionText; }

TONE_NX_EXPORT const char* TONE_NX(GetSpeakerName)(int) { return tone_voice_name(); }

TONE_NX_EXPORT int TONE_NX(SetPitchSpeedVolumePause)(int pitch, int speed, int volume, int pause, int) {
  const ToneProsody requested{pitch, speed, volume, pause};
  return tone_voice_set_prosody(&requested);
}

TONE_NX_EXPORT int TONE_NX(GetPitchSpeedVolumePause)(int* pitch, int* speed, int* volume, int* pause, int) {
  // Reads the stored settings whether or not a voice is loaded. Null outputs are skipped, and the
  // call answers 1 in every case.
  const ToneProsody stored = tone_voice_settings().prosody;
  if (pitch != nullptr) *pitch = stored.pitch;
  if (speed != nullptr) *speed = stored.speed;
  if (volume != nullptr) *volume = stored.volume;
  if (pause != nullptr) *pause = stored.pause;
  return 1;
}

TONE_NX_EXPORT int TONE_NX(SetCommaPause)(int pause, int) { return tone_voice_set_comma_pause(pause); }

TONE_NX_EXPORT int16_t TONE_NX(GetCommaPause)(int* pause, int) {
  // Unlike GetPitchSpeedVolumePause, this refuses a null output.
  if (pause == nullptr) return TONE_ERR_ARGUMENT;
  *pause = tone_voice_settings().commaPause;
  return 1;
}

TONE_NX_EXPORT int TONE_NX(SetFirstLastPause)(int first, int last) { return tone_voice_set_first_last(first, last); }

TONE_NX_EXPORT int TONE_NX(GetFirstLastPause)(int* first, int* last) {
  // Only two null outputs are refused; a single null output is skipped.
  if (first == nullptr && last == nullptr) return TONE_ERR_ARGUMENT;
  const ToneSettings settings = tone_voice_settings();
  if (first != nullptr) *first = settings.firstPause;
  if (last != nullptr) *last = settings.lastPause;
  return 1;
}

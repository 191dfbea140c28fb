// Set-up entry points: version, logger, memory, converter, the voices the
// SDK registers and their load state, and per-process options.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

#include "nxssml_exports.h"
#include "nxssml_log.h"
#include "nxssml_settings.h"
#include "nxssml_speakers.h"

namespace {

constexpr const char* kVersion = "1.0.0.0";
constexpr int kVersionSize = 100;  // the callers' version buffers

std::atomic<int> g_tasampaUse{0};

int Register(const char* entry, void* engine, const char* type, const char* language, const char* version) {
  if (engine == nullptr) {
    NXSSML_LOG_E("%s : no engine record", entry);
    return NXSSML_ERR_ARGUMENT;
  }
  try {
    nxssml::RegisterSpeaker(*static_cast<const ENGINE_INFO*>(engine), type, language, version);
    return NXSSML_OK;
  } catch (const std::exception& error) {
    NXSSML_LOG_E("%s : %s", entry, error.what());
    return NXSSML_ERR_INTERNAL;
  }
}

int SetLoaded(const char* speaker, const char* type, int loaded) {
  // Without a speaker the call only announces a parse; nothing to record.
  if (speaker == nullptr) return NXSSML_OK;
  try {
    nxssml::SetSpeakerLoaded(speaker, type != nullptr ? type : "", loaded != 0);
    return NXSSML_OK;
  } catch (const std::exception& error) {
    NXSSML_LOG_E("px_ssml_ft_set_loadedinfo : %s", error.what());
    return NXSSML_ERR_INTERNAL;
  }
}

}  // namespace

int px_ssml_ft_version(char* out) {
  if (out == nullptr) return NXSSML_ERR_ARGUMENT;
  std::memset(out, 0, kVersionSize);
  std::snprintf(out, kVersionSize, "%s, %s", kVersion, __DATE__);
  return NXSSML_OK;
}

int px_ssml_ft_init_speaker(int /*speakerId*/, void* engine, const char* type, const char* language,
                            const char* version, const char* /*dataPath*/, int /*emphasis*/, int /*dbInfo*/) {
  return Register("px_ssml_ft_init_speaker", engine, type, language, version);
}

int px_ssml_ft_update_speaker(int /*speakerId*/, void* engine, const char* type, const char* language,
                              const char* version, const char* /*dataPath*/, int /*emphasis*/, int /*dbInfo*/) {
  return Register("px_ssml_ft_update_speaker", engine, type, language, version);
}

int px_ssml_ft_set_loadedinfo(const char* speaker, const char* type, const char* /*language*/,
                              const char* /*version*/, int loaded) {
  return SetLoaded(speaker, type, loaded);
}

int px_ssml_ft_set_loadedinfoEx(const char* speaker, const char* type, const char* /*language*/,
                                const char* /*version*/, int loaded, int /*flag*/) {
  return SetLoaded(speaker, type, loaded);
}

int px_ssml_ft_v3_set_p_s_w_time(int paragraphPause, int sentencePause, int wordPause) {
  if (paragraphPause < 0 || sentencePause < 0 || wordPause < 0) return NXSSML_ERR_ARGUMENT;
  nxssml::SetStructurePauses({paragraphPause, sentencePause, wordPause});
  return NXSSML_OK;
}

// The parser writes no phoneme transcriptions, so the SAMPA choice only is
// remembered.
void px_set_tasampa_use(int flag) { g_tasampaUse = flag; }

// Every registered voice is equally good for a language; weights do not
// change the choice.
int px_set_voice_weight(void* engine, int /*samplingRate*/, int /*priority*/) {
  return engine != nullptr ? NXSSML_OK : NXSSML_ERR_ARGUMENT;
}

void px_ssml_ft_init_logger(NXAPI_LOG_CALLBACK callback, int level, void* user) {
  module_log_install(callback, level, user);
}

int px_ssml_ft_init(void) { return NXSSML_OK; }

int px_ssml_ft_exit(void) {
  nxssml::ClearSpeakers();
  return NXSSML_OK;
}

void px_ssml_ft_set_abort_check(PX_SSML_FT_ABORT_CHECK check, void* user) { nxssml::SetAbortCheck({check, user}); }

void set_px_iconv_utf8tomcs(NXCONV_UTF8TOMCS_FUNC function) { nxssml::SetConverterPlain(function); }
void set_px_iconv_utf8tomcs4sync(NXCONV_UTF8TOMCS4SYNC_FUNC function) { nxssml::SetConverterWithMap(function); }
// Segment text goes to the engine's code page only; UCS is never needed.
void set_px_iconv_utf8toucs(NXCONV_UTF8_CONVERT_TO_UCS_FUNC) {}
void set_px_iconv_getisostr(NXCONV_GETISOSTR_FUNC) {}

void px_ssml_ft_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                      NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  nxssml::SetMemoryHooks(allocate, allocateZeroed, resize, release);
}

// A companion module for the linking tests. One source builds every fake:
// FAKE_<MODULE> picks the entry points, FAKE_WITHOUT_* leaves one out, so
// each test can offer the SDK exactly the set it needs. The entry points
// that do work only record what they were handed; the rest refuse.
#include <cstring>

#include "fake_module_report.h"
#include "modules/nxconv.h"
#include "nxapi/nxapi_platform.h"

// Gives each fake entry point C linkage and default visibility, so the SDK finds it by its plain
// name when it loads the module, even in a build that hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Not every fake uses every recorder.
#pragma GCC diagnostic ignored "-Wunused-function"

FakeModuleReport g_report;

// Keeps the four allocator hooks that any SetExternalMemoryFunc entry receives, and counts the
// calls. A test can then check which functions arrived and how many times the SDK passed them on.
// A later call overwrites the hooks kept from an earlier one.
void RecordMemory(NXAPI_MALLOC_FUNC m, NXAPI_CALLOC_FUNC c, NXAPI_REALLOC_FUNC r, NXAPI_FREE_FUNC f) {
  g_report.malloc_hook = m;
  g_report.calloc_hook = c;
  g_report.realloc_hook = r;
  g_report.free_hook = f;
  ++g_report.memory_calls;
}

// Keeps the callback, level and user pointer exactly as the SDK handed them over, and counts the
// calls, for every InitLogger-style entry below.
void RecordLogger(NXAPI_LOG_CALLBACK callback, int level, void* user) {
  g_report.logger = callback;
  g_report.log_level = level;
  g_report.log_user = user;
  ++g_report.logger_calls;
}

// Copies FAKE_VERSION, which the build supplies, into the caller's buffer with its terminator. It
// returns the length without the terminator. The caller's buffer must hold the whole string.
int WriteVersion(char* out) {
  std::strcpy(out, FAKE_VERSION);
  return static_cast<int>(std::strlen(FAKE_VERSION));
}

}  // namespace

// A test resolves this symbol by name through FakeModuleReportFunc after the SDK has linked the
// module. It then reads this module's record of what it was handed.
FAKE_EXPORT FakeModuleReport* fake_module_report() { return &g_report; }

// Expands to an entry point that takes no arguments and returns -1 on every call. Its symbol
// exists so that lookup succeeds, but any work through it is refused.
#define REFUSE(name) \
  FAKE_EXPORT int name() { return -1; }

#if defined(FAKE_NXPLAY)
// These are the playback entry points a playback fake always exports. FAKE_REQUIRED_ONLY drops the
// version, logger and memory entries that follow, so that build offers only these.
REFUSE(NXPlay_Open)
REFUSE(NXPlay_Close)
REFUSE(NXPlay_Play)
REFUSE(NXPlay_Stop)
REFUSE(NXPlay_Pause)
REFUSE(NXPlay_Restart)
#if !defined(FAKE_REQUIRED_ONLY)
FAKE_EXPORT int NXPlay_GetVersion(char* out) { return WriteVersion(out); }
FAKE_EXPORT void NXPlay_InitLogger(NXAPI_LOG_CALLBACK cb, int level, void* user) { RecordLogger(cb, level, user); }
FAKE_EXPORT void NXPlay_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC m, NXAPI_CALLOC_FUNC c,
                                              NXAPI_REALLOC_FUNC r, NXAPI_FREE_FUNC f) {
  RecordMemory(m, c, r, f);
}
#endif
#endif

#if defined(FAKE_NXSAVE)
// The file writer fake refuses every work entry. Only the version and the memory hooks record
// anything.
REFUSE(NXSave_OpenFile)
REFUSE(NXSave_WriteFile)
REFUSE(NXSave_CloseFile)
REFUSE(NXSave_ToBuffer)
REFUSE(NXSave_Mix_Pcm16)
REFUSE(NXSave_Mix_Pcm08)
REFUSE(NXSave_READ_AudioFile)
REFUSE(NXSave_READ_AudioFileEx)
REFUSE(NXSave_Wav2PCM)
REFUSE(NXSave_PCM2Wav)
REFUSE(NXSave_Free)
FAKE_EXPORT int NXSave_GetVersion(char* out) { return WriteVersion(out); }
FAKE_EXPORT void NXSave_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC m, NXAPI_CALLOC_FUNC c,
                                              NXAPI_REALLOC_FUNC r, NXAPI_FREE_FUNC f) {
  RecordMemory(m, c, r, f);
}
#endif

#if defined(FAKE_NXCONV)
// The converters are called by the tests' requests, so they carry the
// types the SDK calls them through (a call through another type is
// undefined).
FAKE_EXPORT int nxconv_utf8toucs(const char*, int, uint16_t*) { return -1; }
FAKE_EXPORT int nxconv_utf8tomcs(int, const char*, int, char*) { return -1; }
FAKE_EXPORT int nxconv_utf8tomcs4sync(int, const char*, int, char*, int*) { return -1; }
FAKE_EXPORT int nxconv_ucstomcs(int, const uint16_t*, int, char*) { return -1; }
FAKE_EXPORT int nxconv_ucstomcs4sync(int, const uint16_t*, int, char*, int*) { return -1; }
FAKE_EXPORT int nxconv_mcstoucs(int, const char*, int, uint16_t*) { return -1; }
FAKE_EXPORT int nxconv_mcstomcs(int, int, const char*, int, char*) { return -1; }
FAKE_EXPORT int nxconv_mcstomcs4sync(int, int, const char*, int, char*, int*) { return -1; }
FAKE_EXPORT int nxconv_utf8_convert_to_ucs(const char*, int, uint16_t*) { return -1; }
FAKE_EXPORT int nxconv_getisostr(int, char*) { return -1; }
// The converter fake's only recording entries are this one, the logger and the library path. Every
// conversion above returns -1.
FAKE_EXPORT int nxconv_getversion(char* out) { return WriteVersion(out); }
FAKE_EXPORT void nxconv_initlogger(NXAPI_LOG_CALLBACK cb, int level, void* user) { RecordLogger(cb, level, user); }
// strncpy copies at most 255 bytes, so the last byte of the zero-initialized global record is
// never written and the path stays terminated even when work_dir is longer. A shorter path is
// zero-padded, so a second call leaves no tail of the first.
FAKE_EXPORT void nxconv_initlibrarypath(const char* work_dir) {
  std::strncpy(g_report.library_path, work_dir, sizeof g_report.library_path - 1);
  ++g_report.library_path_calls;
}
#endif

#if defined(FAKE_NXSSML)
// The SSML fake: FAKE_WITHOUT_UPDATE_SPEAKER builds it without px_ssml_ft_update_speaker, so that
// one symbol is missing while all the others exist.
REFUSE(px_ssml_ft_v3)
REFUSE(px_ssml_ft_v3_free)
REFUSE(px_ssml_ft_v3_sync_free)
FAKE_EXPORT int px_ssml_ft_version(char* out) { return WriteVersion(out); }
REFUSE(px_ssml_ft_init_speaker)
REFUSE(px_ssml_ft_set_loadedinfo)
REFUSE(px_ssml_ft_set_loadedinfoEx)
REFUSE(px_ssml_ft_v3_set_p_s_w_time)
REFUSE(px_set_tasampa_use)
#if !defined(FAKE_WITHOUT_UPDATE_SPEAKER)
REFUSE(px_ssml_ft_update_speaker)
#endif
FAKE_EXPORT void px_ssml_ft_init_logger(NXAPI_LOG_CALLBACK cb, int level, void* user) { RecordLogger(cb, level, user); }
// Init and exit each return their running count, so the first call returns 1. The counts in the
// report show how often the SDK started and stopped the module.
FAKE_EXPORT int px_ssml_ft_init() { return ++g_report.init_calls; }
FAKE_EXPORT int px_ssml_ft_exit() { return ++g_report.exit_calls; }
// The four converter setters keep whatever function pointer the SDK passes, stored as void*
// because the report carries no converter types.
FAKE_EXPORT void set_px_iconv_utf8tomcs(NXCONV_UTF8TOMCS_FUNC f) {
  g_report.iconv_utf8tomcs = reinterpret_cast<void*>(f);
}
FAKE_EXPORT void set_px_iconv_utf8tomcs4sync(NXCONV_UTF8TOMCS4SYNC_FUNC f) {
  g_report.iconv_utf8tomcs4sync = reinterpret_cast<void*>(f);
}
FAKE_EXPORT void set_px_iconv_utf8toucs(NXCONV_UTF8_CONVERT_TO_UCS_FUNC f) {
  g_report.iconv_utf8toucs = reinterpret_cast<void*>(f);
}
FAKE_EXPORT void set_px_iconv_getisostr(NXCONV_GETISOSTR_FUNC f) {
  g_report.iconv_getisostr = reinterpret_cast<void*>(f);
}
FAKE_EXPORT void px_ssml_ft_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC m, NXAPI_CALLOC_FUNC c,
                                                  NXAPI_REALLOC_FUNC r, NXAPI_FREE_FUNC f) {
  RecordMemory(m, c, r, f);
}
#endif

#if defined(FAKE_NXEFFECT)
// The effect fake refuses both work entries and records only the version and the memory hooks.
REFUSE(NXEffect_ToEffect)
REFUSE(NXEffect_Free)
FAKE_EXPORT int NXEffect_GetVersion(char* out) { return WriteVersion(out); }
FAKE_EXPORT void NXEffect_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC m, NXAPI_CALLOC_FUNC c,
                                                NXAPI_REALLOC_FUNC r, NXAPI_FREE_FUNC f) {
  RecordMemory(m, c, r, f);
}
#endif

#if defined(FAKE_NXPREPROCESSOR)
// The preprocessor and encoder fakes export only refusing entries. They have no version, logger or
// memory recorder.
REFUSE(Preprocessor_Process)
REFUSE(Preprocessor_Free)
#endif

#if defined(FAKE_NXENCODER)
REFUSE(Encoder_Process)
REFUSE(Encoder_Free)
#endif

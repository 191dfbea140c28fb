// What espeak-ng cannot take or do: the checks and the parser of another
// engine's dictionary lines (this module's dictionaries are its own text
// format, espeak_engine.h), engine playback, lip-sync and preprocessing
// logs, in-memory databases. Each entry point says so with an error, so
// that no caller takes it for done.
#include "espeak_exports.h"

// No entry of another engine's dictionary format is acceptable here.
ESPEAK_NX_EXPORT int ESPEAK_NX(CheckUserDict_TargetNorm)(const char*) { return 0; }
ESPEAK_NX_EXPORT int ESPEAK_NX(CheckUserDict_TargetPhon)(const char*) { return 0; }

ESPEAK_NX_EXPORT const char* ESPEAK_NX(GetDefUserDictAbsoluteName)(void) { return ""; }
ESPEAK_NX_EXPORT const char* ESPEAK_NX(GetDefUserDictRelativeName)(void) { return ""; }

// The parser of dictionary lines: Init creates none, so the other calls
// only ever see a null parser.
ESPEAK_NX_EXPORT void* ESPEAK_NX(CsvParser_Init)(void) { return nullptr; }
ESPEAK_NX_EXPORT int ESPEAK_NX(CsvParser_Parsing)(void*, const char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT void ESPEAK_NX(CsvParser_Exit)(void*) {}
ESPEAK_NX_EXPORT int ESPEAK_NX(CsvParser_GetNfields)(void*) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT const char* ESPEAK_NX(CsvParser_GetField)(void*, int) { return nullptr; }
ESPEAK_NX_EXPORT int ESPEAK_NX(CsvParser_MakeCsv)(const char**, int, char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT int ESPEAK_NX(CsvParser_IsCsv)(const char*, int, int) { return ESPEAK_ERR_UNSUPPORTED; }

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(TextToLipSyncLog)(const char*, const char*, int, int, int, int, int, int, int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToPreprocessInfoFile)(const char*, const char*, int, int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

// The SDK plays through its own player.
ESPEAK_NX_EXPORT int ESPEAK_NX(PLAYTTS)(const char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT int ESPEAK_NX(STOPTTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT int ESPEAK_NX(RESTARTTTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_NX_EXPORT int ESPEAK_NX(PAUSETTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOADTTS_EMB)(void*, int, const char*, const char*, int, const void*, const char*,
                                                int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

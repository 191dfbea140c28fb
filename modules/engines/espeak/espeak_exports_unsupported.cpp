// What espeak-ng cannot take or do: user dictionaries (it compiles its
// dictionaries ahead of time and loads none at run time), the parser of
// dictionary lines, engine playback, lip-sync and preprocessing logs,
// in-memory databases. Each entry point says so with an error, so that no
// caller takes it for done.
#include "espeak_exports.h"

namespace {

bool IsValidSlot(int index) { return index >= 0 && index < ESPEAK_USER_SLOTS; }

int16_t DictionaryRefused(int index) {
  return static_cast<int16_t>(IsValidSlot(index) ? ESPEAK_DICT_ERR_UNSUPPORTED : ESPEAK_DICT_ERR_SLOT);
}

}  // namespace

ESPEAK_EXPORT int16_t ESPEAK_NX(LOAD_UserDict)(int dictIdx, const char*) { return DictionaryRefused(dictIdx); }

ESPEAK_EXPORT int16_t ESPEAK_NX(LOAD_UserDict_EXT)(int dictIdx, const char*, const void*, int) {
  return DictionaryRefused(dictIdx);
}

// No slot ever holds a dictionary.
ESPEAK_EXPORT int16_t ESPEAK_NX(UNLOAD_UserDict)(int) { return ESPEAK_DICT_ERR_SLOT; }
ESPEAK_EXPORT int16_t ESPEAK_NX(UNLOAD_UserDict_EXT)(int) { return ESPEAK_DICT_ERR_SLOT; }

// Every limit of a dictionary the module cannot load is 0.
ESPEAK_EXPORT int ESPEAK_NX(GetUserDictLimit)(int) { return 0; }

// No entry is acceptable to a dictionary the module cannot load.
ESPEAK_EXPORT int ESPEAK_NX(CheckUserDict_TargetNorm)(const char*) { return 0; }
ESPEAK_EXPORT int ESPEAK_NX(CheckUserDict_TargetPhon)(const char*) { return 0; }

ESPEAK_EXPORT const char* ESPEAK_NX(GetDefUserDictAbsoluteName)(void) { return ""; }
ESPEAK_EXPORT const char* ESPEAK_NX(GetDefUserDictRelativeName)(void) { return ""; }

// The parser of dictionary lines: Init creates none, so the other calls
// only ever see a null parser.
ESPEAK_EXPORT void* ESPEAK_NX(CsvParser_Init)(void) { return nullptr; }
ESPEAK_EXPORT int ESPEAK_NX(CsvParser_Parsing)(void*, const char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT void ESPEAK_NX(CsvParser_Exit)(void*) {}
ESPEAK_EXPORT int ESPEAK_NX(CsvParser_GetNfields)(void*) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT const char* ESPEAK_NX(CsvParser_GetField)(void*, int) { return nullptr; }
ESPEAK_EXPORT int ESPEAK_NX(CsvParser_MakeCsv)(const char**, int, char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT int ESPEAK_NX(CsvParser_IsCsv)(const char*, int, int) { return ESPEAK_ERR_UNSUPPORTED; }

ESPEAK_EXPORT int16_t ESPEAK_NX(TextToLipSyncLog)(const char*, const char*, int, int, int, int, int, int, int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

ESPEAK_EXPORT int ESPEAK_NX(TextToPreprocessInfoFile)(const char*, const char*, int, int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

// The SDK plays through its own player.
ESPEAK_EXPORT int ESPEAK_NX(PLAYTTS)(const char*, int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT int ESPEAK_NX(STOPTTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT int ESPEAK_NX(RESTARTTTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }
ESPEAK_EXPORT int ESPEAK_NX(PAUSETTS)(int) { return ESPEAK_ERR_UNSUPPORTED; }

ESPEAK_EXPORT int16_t ESPEAK_NX(LOADTTS_EMB)(void*, int, const char*, const char*, int, const void*, const char*,
                                             int) {
  return ESPEAK_ERR_UNSUPPORTED;
}

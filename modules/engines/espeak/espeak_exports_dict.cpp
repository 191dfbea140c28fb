// User dictionaries and configurations (formats in espeak_engine.h).
#include "espeak_exports.h"
#include "espeak_userdict.h"

namespace {

// The only limit id answered; GetUserDictLimit gives ESPEAK_ERR_UNSUPPORTED for every other id.
constexpr int kLimitSlots = 0;

// A thrown bad_alloc becomes ESPEAK_ERR_MEMORY and any other exception ESPEAK_DICT_ERR_OTHER, both
// -4, so the caller reads -4 either way; the int result then narrows to int16_t, which holds every
// ESPEAK_DICT_* code.
template <typename Body>
int16_t DictCall(Body&& body) {
  return static_cast<int16_t>(EspeakGuard<int>(ESPEAK_DICT_ERR_OTHER, body));
}

}  // namespace

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOAD_UserDict)(int dictIdx, const char* path) {
  // The path-only form passes a null buffer of size 0, so the content is the file at path.
  return DictCall([&] { return espeak_userdict_load(ESPEAK_TABLE_DICTIONARY, dictIdx, path, nullptr, 0); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOAD_UserDict_EXT)(int dictIdx, const char* path, const void* buffer, int size) {
  // Path, buffer and size go through unchanged; espeak_userdict_load decides which of them
  // supplies the content.
  return DictCall([&] { return espeak_userdict_load(ESPEAK_TABLE_DICTIONARY, dictIdx, path, buffer, size); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOAD_UserDict)(int dictIdx) {
  return DictCall([&] { return espeak_userdict_unload(ESPEAK_TABLE_DICTIONARY, dictIdx); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOAD_UserDict_EXT)(int dictIdx) {
  // The _EXT unload does exactly what UNLOAD_UserDict does.
  return DictCall([&] { return espeak_userdict_unload(ESPEAK_TABLE_DICTIONARY, dictIdx); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOAD_UserConfig)(int configIdx, const char* path) {
  // Configurations share the loader and the slot rules with dictionaries; only the table argument
  // differs, so the result codes are the same.
  return DictCall([&] { return espeak_userdict_load(ESPEAK_TABLE_CONFIGURATION, configIdx, path, nullptr, 0); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(LOAD_UserConfig_EXT)(int configIdx, const char* path, const void* buffer, int size) {
  return DictCall([&] { return espeak_userdict_load(ESPEAK_TABLE_CONFIGURATION, configIdx, path, buffer, size); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOAD_UserConfig)(int configIdx) {
  return DictCall([&] { return espeak_userdict_unload(ESPEAK_TABLE_CONFIGURATION, configIdx); });
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(UNLOAD_UserConfig_EXT)(int configIdx) {
  return DictCall([&] { return espeak_userdict_unload(ESPEAK_TABLE_CONFIGURATION, configIdx); });
}

// Id 0: the slots of each table. Other limits belong to other engines'
// dictionary formats.
ESPEAK_NX_EXPORT int ESPEAK_NX(GetUserDictLimit)(int limitId) {
  // e.g. limitId 0 gives 1024 and limitId 1 gives ESPEAK_ERR_UNSUPPORTED.
  return limitId == kLimitSlots ? ESPEAK_USER_SLOTS : ESPEAK_ERR_UNSUPPORTED;
}

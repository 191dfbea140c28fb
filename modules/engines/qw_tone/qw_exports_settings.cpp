// Settings, information and user dictionaries/configurations on a handle.
// Dictionary and configuration slots are the module's, shared by all
// handles like the SDK's slot numbers; a call needs a live handle all the
// same (TONE_DICT_ERR_OTHER otherwise).
#include "qw_exports.h"
#include "qw_instance.h"
#include "tone_engine.h"
#include "tone_info.h"
#include "tone_userdict.h"

namespace {

// Only negative results are errors. Non-negative results from the setter pass through unchanged.
int Setting(QW_HANDLE handle, int result) {
  return result < 0 ? qw_instance_fail(handle, result, "setting out of range") : result;
}

// Only the handle's liveness is checked; its lock is not taken, because the slots belong to the
// module. The handle only receives the error text. A dead pointer records TONE_DICT_ERR_OTHER as
// the module's error, and any result other than TONE_DICT_OK is recorded on the handle.
int UserSlots(QW_HANDLE handle, int table, int slot, const char* path, const void* buffer, int size, bool load) {
  if (!qw_instance_is_live(handle)) return qw_instance_fail(nullptr, TONE_DICT_ERR_OTHER, "not a handle");
  const int result = load ? tone_userdict_load(table, slot, path, buffer, size) : tone_userdict_unload(table, slot);
  return result == TONE_DICT_OK ? result : qw_instance_fail(handle, result, "user slot call failed");
}

}  // namespace

TONE_EXPORT int qwwrapper_SetPitchSpeedVolumePause(QW_HANDLE handle, int pitch, int speed, int volume, int pause) {
  // The settings are per handle and changed under the handle's lock. Only this handle's later
  // syntheses and files use them, since they read the handle's voice view.
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    const ToneProsody requested{pitch, speed, volume, pause};
    return Setting(h, tone_settings_set_prosody(&h->settings, &requested));
  });
}

TONE_EXPORT int qwwrapper_SetCommaPause(QW_HANDLE handle, int pause) {
  return qw_with_handle(handle,
                        [&](QW_INSTANCE* h) { return Setting(h, tone_settings_set_comma_pause(&h->settings, pause)); });
}

TONE_EXPORT int qwwrapper_SetFirstLastPause(QW_HANDLE handle, int first, int last) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    return Setting(h, tone_settings_set_first_last(&h->settings, first, last));
  });
}

TONE_EXPORT int qwwrapper_GetFirstLastPause(QW_HANDLE handle, int* first, int* last) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    // Either output pointer may be null and is then skipped. Passing both as null is an argument
    // error.
    if (first == nullptr && last == nullptr) return qw_instance_fail(h, TONE_ERR_ARGUMENT, "no output");
    if (first != nullptr) *first = h->settings.firstPause;
    if (last != nullptr) *last = h->settings.lastPause;
    return 0;
  });
}

// The char* argument is ignored. The answer depends only on the id, the handle's rate and its
// loaded configuration.
TONE_EXPORT int qwwrapper_GetTTSInfo(QW_HANDLE handle, int id, char*, int* out, int size) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    const int result = tone_info_answer(id, h->rate, &h->config, out, size);
    return result != 0 ? qw_instance_fail(h, result, "information query failed") : 0;
  });
}

TONE_EXPORT int qwwrapper_LOAD_UserDict(QW_HANDLE handle, int dictIdx, const char* path) {
  // The plain form passes no buffer and size 0, so the slot is loaded from path alone.
  return UserSlots(handle, TONE_TABLE_DICTIONARY, dictIdx, path, nullptr, 0, true);
}

TONE_EXPORT int qwwrapper_UNLOAD_UserDict(QW_HANDLE handle, int dictIdx) {
  return UserSlots(handle, TONE_TABLE_DICTIONARY, dictIdx, nullptr, nullptr, 0, false);
}

TONE_EXPORT int qwwrapper_LOAD_UserDict_EXT(QW_HANDLE handle, int dictIdx, const char* path, const void* buffer,
                                            int size) {
  return UserSlots(handle, TONE_TABLE_DICTIONARY, dictIdx, path, buffer, size, true);
}

TONE_EXPORT int qwwrapper_UNLOAD_UserDict_EXT(QW_HANDLE handle, int dictIdx) {
  // The plain and EXT unloads take the same path, since unloading needs neither path nor buffer.
  return UserSlots(handle, TONE_TABLE_DICTIONARY, dictIdx, nullptr, nullptr, 0, false);
}

// The TONE_NX stems give these configuration entry points their names. The slot logic is the
// dictionary's, on the configuration table.
TONE_NX_EXPORT int TONE_NX(LOAD_UserConfig)(QW_HANDLE handle, int configIdx, const char* path) {
  return UserSlots(handle, TONE_TABLE_CONFIGURATION, configIdx, path, nullptr, 0, true);
}

TONE_NX_EXPORT int TONE_NX(UNLOAD_UserConfig)(QW_HANDLE handle, int configIdx) {
  return UserSlots(handle, TONE_TABLE_CONFIGURATION, configIdx, nullptr, nullptr, 0, false);
}

TONE_NX_EXPORT int TONE_NX(LOAD_UserConfig_EXT)(QW_HANDLE handle, int configIdx, const char* path, const void* buffer,
                                                int size) {
  return UserSlots(handle, TONE_TABLE_CONFIGURATION, configIdx, path, buffer, size, true);
}

TONE_NX_EXPORT int TONE_NX(UNLOAD_UserConfig_EXT)(QW_HANDLE handle, int configIdx) {
  return UserSlots(handle, TONE_TABLE_CONFIGURATION, configIdx, nullptr, nullptr, 0, false);
}

// The exported calls on the installed engine list: adding voices, removing
// them, walking the list, reading new voices from the settings store, the
// lookups by speaker, type, language and the other keys, and the copies of
// a record's fields.
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi_init.h"
#include "nxapi_process.h"
#include "voices/nxengine_config.h"
#include "voices/nxengine_config_sources.h"
#include "voices/nxengine_defaults.h"

namespace {

// All three add calls log and report errors under this one name, so a log line does not show which
// of them was called.
constexpr char kAddFunction[] = "NXAPI_AddNewEngineInfoAll";
// The settings-store root that NXAPI_UpdateInstalledEngine reads new voices from. The "px" passed
// with it goes to the same read.
constexpr char kUpdateRoot[] = "Software\\PX\\NX";
// Speaker ids must lie in 0..9999. ArgumentsValid rejects negatives without a log line and 10000
// or more with one.
constexpr int kSpeakerIdLimit = 10000;

// Null and "" count alike here, which is how every optional lookup key and optional path in this
// file is skipped.
bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Case-blind equality with null read as "".
bool SameName(const char* a, const char* b) {
  // A record whose path or name is null therefore matches only an empty query. The lookups skip
  // empty queries before comparing, so such a record never matches a given path.
  return nx_equal_ignore_case(a != nullptr ? a : "", b != nullptr ? b : "");
}

// ------------------------------------------------------------------ adding

// The arguments of the three add calls in one place.
struct NewVoice {
  const char* speaker;
  const char* type;
  int speakerID;
  // NXAPI_AddNewEngineInfo fills only dataPath, the Ex form adds libDir, and Ex2 gives libPath
  // with no data path. SetLibraryPath chooses among them in that order of preference.
  const char* dataPath;
  const char* libDir;
  const char* libPath;
  const char* lang;
  const char* gender;
  int codePage;
  const char* isoCode;
  const char* vendor;
  int samplingRate;
};

// The limit is logged as size - 1, the characters left after the terminator, with at most the
// first 80 characters of the rejected text.
bool Fits(const char* what, const char* text, std::size_t size) {
  if (nx_fits(size, text)) return true;
  NXLOG_E("%s : %s longer than %zu characters [%.80s]", kAddFunction, what, size - 1, text);
  return false;
}

bool ArgumentsValid(const NewVoice& voice) {
  // Speaker, type, language, gender and ISO code are required. Vendor and the three paths may be
  // null. This first group of failures returns without any log line.
  if (voice.speaker == nullptr || voice.type == nullptr || voice.lang == nullptr ||
      voice.gender == nullptr || voice.isoCode == nullptr || voice.speakerID < 0 ||
      voice.codePage < 0) {
    return false;
  }
  // A voice is named by speaker and type, and its language number indexes
  // a 100-entry table.
  if (voice.speaker[0] == '\0' || voice.type[0] == '\0' || voice.speakerID >= kSpeakerIdLimit ||
      voice.samplingRate < 0) {
    NXLOG_E("%s : speaker and type must be named, the speaker id below %d, the rate not negative",
            kAddFunction, kSpeakerIdLimit);
    return false;
  }
  // The && chain stops at the first field that is too long, so only that field is logged.
  return Fits("speaker", voice.speaker, NXAPI_SPEAKER_SIZE) &&
         Fits("type", voice.type, NXAPI_SHORT_TEXT_SIZE) &&
         Fits("language", voice.lang, NXAPI_SHORT_TEXT_SIZE) &&
         Fits("ISO code", voice.isoCode, NXAPI_SHORT_TEXT_SIZE) &&
         Fits("vendor", voice.vendor, NXAPI_SHORT_TEXT_SIZE) &&
         Fits("data path", voice.dataPath, NXENGINE_PATH_SIZE) &&
         Fits("library folder", voice.libDir, NXENGINE_PATH_SIZE) &&
         Fits("library path", voice.libPath, NXENGINE_PATH_SIZE);
}

// The given library, else the qw wrapper, else the library in the given
// folder, else the one below the data root. False when a path was asked
// for but cannot be built; a voice with no path at all is left to the
// binding, which drops it.
bool SetLibraryPath(ENGINE_INFO* record, const NewVoice& voice) {
  if (!IsEmpty(voice.libPath)) {
    record->pszLibPath = nx_strdup(voice.libPath);
  } else if (IsQwVendor(voice.vendor)) {
    record->pszLibPath = nxengine_qw_wrapper_path();
  } else if (!IsEmpty(voice.libDir)) {
    record->pszLibPath = nxengine_lib_path_from_lib_dir(voice.libDir, voice.speakerID);
  } else if (!IsEmpty(voice.dataPath)) {
    record->pszLibPath = nxengine_lib_path_from_data_root(voice.dataPath, voice.speakerID);
  } else {
    return true;
  }
  // A null from nx_strdup or from a path builder makes this false. RecordOf then reports it as
  // NXAPI_INVALID_PARAM_ERROR.
  return record->pszLibPath != nullptr;
}

template <std::size_t N>
void CopyLower(char (&field)[N], const char* text) {
  nx_copy_text(field, text);  // lengths were checked with the arguments
  // Records keep these names in lower case. The lookups compare case-blind, so the case a caller
  // used does not change which voice is found.
  nx_lower_in_place(field);
}

// Null with *error set when the record cannot be made.
ENGINE_INFO* RecordOf(const NewVoice& voice, int* error) {
  ENGINE_INFO* record = nxengine_new_record();
  *error = NXAPI_MEMORY_ALLOC_ERROR;
  if (record == nullptr) return nullptr;
  CopyLower(record->szSpeaker, voice.speaker);
  CopyLower(record->szType, voice.type);
  CopyLower(record->szLang, voice.lang);
  CopyLower(record->szVendor, voice.vendor);
  CopyLower(record->szISOCode, voice.isoCode);
  nx_copy_text(record->szGender, nxengine_gender(voice.gender, true));
  record->nSpeakerID = voice.speakerID;
  record->nCodePage = nxengine_code_page(CodePageSource::kHostArgument, voice.vendor,
                                         voice.codePage, voice.speakerID);
  record->nSamplingRate = voice.samplingRate;
  // The data path is optional. An empty one leaves pszDataPath unset and counts as copied, while a
  // failed nx_strdup leaves dataCopied false and the memory error in place.
  const bool dataCopied =
      IsEmpty(voice.dataPath) || (record->pszDataPath = nx_strdup(voice.dataPath)) != nullptr;
  if (!dataCopied || !SetLibraryPath(record, voice)) {
    if (dataCopied) *error = NXAPI_INVALID_PARAM_ERROR;
    // The half-made record goes back through nxengine_free_record, so a failed add leaves nothing
    // in the list.
    nxengine_free_record(record);
    return nullptr;
  }
  return record;
}

ENGINE_INFO* AddNewVoice(const NewVoice& voice) {
  NXLOG_T("%s", kAddFunction);
  NXAPI_CheckInitialize();
  if (!ArgumentsValid(voice)) {
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  // The duplicate test runs on speaker, type and vendor before any record is built. A duplicate
  // sets NXAPI_INVALID_VALUE_ERROR with no handle and allocates nothing.
  if (nxengine_find_family_voice(voice.speaker, voice.type, voice.vendor) != nullptr) {
    nxapi_set_error_message(nullptr, NXAPI_INVALID_VALUE_ERROR, "Already exist engine name");
    NXLOG_E("Already Exist Engine (%s-%s)", voice.speaker, voice.type);
    return nullptr;
  }
  int error = 0;
  ENGINE_INFO* record = RecordOf(voice, &error);
  if (record == nullptr) {
    NXLOG_E("%s : voice (%s-%s) could not be made (%d)", kAddFunction, voice.speaker, voice.type,
            error);
    // Path failures are reported like bad arguments; only the memory error is set as the global
    // error.
    if (error == NXAPI_INVALID_PARAM_ERROR) {
      NXAPI_INVALID_HANDLE();
    } else {
      nxapi_set_global_error(error);
    }
    return nullptr;
  }
  // The caller gets the pointer nxengine_add_record returns, not `record`. When that is null, the
  // list call's error becomes the global error.
  ENGINE_INFO* listed = nxengine_add_record(record, &error);
  if (listed == nullptr) nxapi_set_global_error(error);
  return listed;
}

ENGINE_INFO* AddGuarded(const NewVoice& voice) {
  // Every add call runs inside NxapiGuard with null as its fallback result.
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&] { return AddNewVoice(voice); });
}

// ----------------------------------------------------------------- lookups

// A voice handed to the host is bound to its slot, the one it had if any.
ENGINE_INFO* Rebound(ENGINE_INFO* record, const char* function) {
  if (record == nullptr) return nullptr;
  // nxengine_bind_record gives a slot number of zero or more, or a negative error code.
  const int slot = nxengine_bind_record(record);
  if (slot >= 0) return record;
  // On a bind failure the record is withheld and its negative code becomes the global error, so a
  // found voice can still come back null.
  nxapi_set_global_error(slot);
  NXLOG_E("%s : voice (%s-%s) cannot be bound to its engine (%d)", function, record->szSpeaker,
          record->szType, slot);
  return nullptr;
}

// Only the speaker is required. `type` may be null and is passed on to nxengine_find_voice as it
// is.
ENGINE_INFO* GetEngine(const char* speaker, const char* type) {
  if (speaker == nullptr) {
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  return Rebound(nxengine_find_voice(speaker, type), "NXAPI_GetEngine");
}

// Matches by pointer identity and hands back the list's own non-const pointer. A pointer that is
// no longer listed yields null.
ENGINE_INFO* ListedRecord(const ENGINE_INFO* engine) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine == engine) return node->pEngine;
  }
  return nullptr;
}

// Null both after the last voice and for a voice not in the list. Each call walks from the head,
// so walking all n voices costs about n*n/2 steps.
ENGINE_LIST_NODE* NodeAfter(const ENGINE_INFO* engine) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine == engine) return node->pNext;
  }
  return nullptr;
}

// ------------------------------------------------------------------ fields

struct FieldOutputs {
  // A null member means the caller does not want that field.
  char* speaker;
  char* type;
  int* speakerID;
  char* libPath;
  char* dataPath;
  char* lang;
  char* gender;
  char* version;
  int* slotRate;
  int* maxChannel;
  char* isoCode;
  char* vendor;
  char* buildDate;
};

// The caller's buffer holds the field's size; the field's text always fits.
void CopyOut(char* out, const char* field) {
  if (out == nullptr) return;
  // A record without a library or data path copies out as "".
  const char* text = field != nullptr ? field : "";
  std::memcpy(out, text, std::strlen(text) + 1);
}

// The bound slot of a listed record, binding it when it has none.
int SlotOf(const ENGINE_INFO* engine) {
  int error = 0;
  // A non-negative nEngineID whose slot NXEngine_BoundSlot still finds is used as is; `error` from
  // that check is not read.
  if (engine->nEngineID >= 0 && NXEngine_BoundSlot(engine->nEngineID, &error) != nullptr) {
    return engine->nEngineID;
  }
  // Binding needs the listed, mutable record. A record not found in the list gives
  // NXAPI_INVALID_ENGINE_ERROR instead.
  ENGINE_INFO* listed = ListedRecord(engine);
  return listed != nullptr ? nxengine_bind_record(listed) : NXAPI_INVALID_ENGINE_ERROR;
}

int CopySlotFields(const ENGINE_INFO* engine, const FieldOutputs& out) {
  // Slot fields are touched only when version, rate or channel count is asked for, so a name-only
  // query never binds an engine.
  if (out.version == nullptr && out.slotRate == nullptr && out.maxChannel == nullptr) return 0;
  const int slot = SlotOf(engine);
  if (slot < 0) {
    NXLOG_E("%s : voice (%s-%s) cannot be bound to its engine (%d)", "NXAPI_GetEngineInfoField",
            engine->szSpeaker, engine->szType, slot);
    return nxapi_set_global_error(slot);
  }
  const NX_ENGINE_SLOT& bound = g_Process.EngineSlots[slot];
  CopyOut(out.version, bound.szVersion);
  if (out.slotRate != nullptr) *out.slotRate = bound.nSamplingRate;
  if (out.maxChannel != nullptr) *out.maxChannel = bound.nMaxChannel;
  return 0;
}

int CopyFields(const ENGINE_INFO* engine, const FieldOutputs& out) {
  // The record's own fields are copied before the slot fields. When binding fails, the text
  // outputs are already filled although an error is returned.
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (engine == nullptr) return NXAPI_INVALID_HANDLE();
    CopyOut(out.speaker, engine->szSpeaker);
    CopyOut(out.type, engine->szType);
    if (out.speakerID != nullptr) *out.speakerID = engine->nSpeakerID;
    CopyOut(out.libPath, engine->pszLibPath);
    CopyOut(out.dataPath, engine->pszDataPath);
    CopyOut(out.lang, engine->szLang);
    CopyOut(out.gender, engine->szGender);
    CopyOut(out.isoCode, engine->szISOCode);
    CopyOut(out.vendor, engine->szVendor);
    CopyOut(out.buildDate, engine->szBuildDate);
    return CopySlotFields(engine, out);
  });
}

}  // namespace

// ---------------------------------------------------------------- exported

ENGINE_INFO* NXAPI_AddNewEngineInfo(const char* speaker, const char* type, int speakerID,
                                    const char* dataPath, const char* lang, const char* gender,
                                    int codePage, const char* isoCode, const char* vendor,
                                    int samplingRate) {
  // The plain form gives only a data path, so the library comes from the qw wrapper or from the
  // data root.
  return AddGuarded({speaker, type, speakerID, dataPath, nullptr, nullptr, lang, gender, codePage,
                     isoCode, vendor, samplingRate});
}

ENGINE_INFO* NXAPI_AddNewEngineInfoEx(const char* speaker, const char* type, int speakerID,
                                      const char* dataPath, const char* libDir, const char* lang,
                                      const char* gender, int codePage, const char* isoCode,
                                      const char* vendor, int samplingRate) {
  return AddGuarded({speaker, type, speakerID, dataPath, libDir, nullptr, lang, gender, codePage,
                     isoCode, vendor, samplingRate});
}

ENGINE_INFO* NXAPI_AddNewEngineInfoEx2(const char* speaker, const char* type, int speakerID,
                                       const void* data, int dataLength, const char* libPath,
                                       const char* lang, const char* gender, int codePage,
                                       const char* isoCode, const char* vendor, int samplingRate) {
  // `data` and `dataLength` are only checked for presence. The voice is added from the other
  // arguments with no data path, so its library comes from libPath or the qw wrapper.
  if (data == nullptr || dataLength <= 0) {
    NXLOG_T("%s", kAddFunction);
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  return AddGuarded({speaker, type, speakerID, nullptr, nullptr, libPath, lang, gender, codePage,
                     isoCode, vendor, samplingRate});
}

void NXAPI_RemoveEngineInfo(const char* speaker, const char* type) {
  NxapiGuardVoid([&] {
    NXLOG_T("NXAPI_RemoveEngineInfo");
    // Both names are required here, unlike GetEngine, which accepts a null type.
    if (speaker == nullptr || type == nullptr) {
      NXAPI_INVALID_HANDLE();
      return;
    }
    ENGINE_INFO* record = nxengine_find_voice(speaker, type);
    // A voice that is not installed only logs a warning and sets no error.
    if (record == nullptr) {
      NXLOG_W("%s : no voice (%s-%s) installed", "NXAPI_RemoveEngineInfo", speaker, type);
      return;
    }
    RemoveEngineInList(record, 0);
  });
}

void NXAPI_RemoveAllEngineInfo() {
  NxapiGuardVoid([] {
    NXLOG_T("NXAPI_RemoveAllEngineInfo");
    // No record with 1, where single removal passes the record with 0.
    RemoveEngineInList(nullptr, 1);
  });
}

ENGINE_INFO* NXAPI_GetFirstInstalledEngine() {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [] {
    NXLOG_T("NXAPI_GetFirstInstalledEngine");
    // Null when no voice is installed. The record is returned unbound, unlike NXAPI_GetEngine.
    return g_Process.pEngineListHead != nullptr ? g_Process.pEngineListHead->pEngine : nullptr;
  });
}

ENGINE_INFO* NXAPI_GetNextInstalledEngine(const ENGINE_INFO* engine) {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&]() -> ENGINE_INFO* {
    NXLOG_T("NXAPI_GetNextInstalledEngine");
    if (engine == nullptr) {
      NXAPI_INVALID_HANDLE();
      return nullptr;
    }
    const ENGINE_LIST_NODE* next = NodeAfter(engine);
    return next != nullptr ? next->pEngine : nullptr;
  });
}

int NXAPI_UpdateInstalledEngine() {
  // NXENGINE_MALLOC_ERROR is the guard's fallback result.
  return NxapiGuard(NXENGINE_MALLOC_ERROR, [] {
    NXLOG_T("NXAPI_UpdateInstalledEngine");
    NXAPI_CheckInitialize();
    int added = 0;
    const int result = nxengine_read_registry_root(kUpdateRoot, "px", true, &added);
    // A negative read result becomes the global error; `added` is only logged.
    if (result < 0) {
      NXLOG_E("NXEngine_UpdateEngineList fail (%d)", result);
      return nxapi_set_global_error(result);
    }
    NXLOG_I("%s : %d new voices", "NXAPI_UpdateInstalledEngine", added);
    return 0;
  });
}

ENGINE_INFO* NXAPI_GetEngine(const char* speaker, const char* type) {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&] {
    NXLOG_T("NXAPI_GetEngine");
    return GetEngine(speaker, type);
  });
}

ENGINE_INFO* NXAPI_GetEngineEx(const char* speaker, const char* type, const char* libPath,
                               const char* dataPath) {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&]() -> ENGINE_INFO* {
    NXLOG_T("NXAPI_GetEngineEx");
    // With neither path given this is NXAPI_GetEngine, which binds the voice. The path-filtered
    // walk below returns its first match unbound.
    if (IsEmpty(libPath) && IsEmpty(dataPath)) return GetEngine(speaker, type);
    for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
      const ENGINE_INFO* record = node->pEngine;
      // An empty type skips the name test altogether. For example, ("a", nullptr, "x.dll",
      // nullptr) returns the first voice whose library path is x.dll, whatever its speaker.
      if (!IsEmpty(type) &&
          !(SameName(record->szSpeaker, speaker) && SameName(record->szType, type))) {
        continue;
      }
      if (!IsEmpty(libPath) && !SameName(record->pszLibPath, libPath)) continue;
      if (!IsEmpty(dataPath) && !SameName(record->pszDataPath, dataPath)) continue;
      return node->pEngine;
    }
    return nullptr;
  });
}

ENGINE_INFO* NXAPI_GetEngineEx2(const char* lang, const char* gender) {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&]() -> ENGINE_INFO* {
    NXLOG_T("NXAPI_GetEngineEx2");
    for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
      const ENGINE_INFO* record = node->pEngine;
      // With both keys empty the first listed voice comes back, or null on an empty list; nothing
      // is bound.
      if (!IsEmpty(lang) && !SameName(record->szLang, lang)) continue;
      if (!IsEmpty(gender) && !SameName(record->szGender, gender)) continue;
      return node->pEngine;
    }
    return nullptr;
  });
}

ENGINE_INFO* NXAPI_GetEngineEx3(const char* speaker, const char* type, const char* lang,
                                const char* isoCode, const char* buildDate) {
  return NxapiGuard<ENGINE_INFO*>(nullptr, [&]() -> ENGINE_INFO* {
    NXLOG_T("NXAPI_GetEngineEx3");
    // Speaker is required; type, language, ISO code and build date filter only when given.
    if (IsEmpty(speaker)) {
      NXAPI_INVALID_HANDLE();
      return nullptr;
    }
    for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
      ENGINE_INFO* record = node->pEngine;
      if (!SameName(record->szSpeaker, speaker)) continue;
      if (!IsEmpty(type) && !SameName(record->szType, type)) continue;
      if (!IsEmpty(lang) && !SameName(record->szLang, lang)) continue;
      if (!IsEmpty(isoCode) && !SameName(record->szISOCode, isoCode)) continue;
      if (!IsEmpty(buildDate) && !SameName(record->szBuildDate, buildDate)) continue;
      // The first match is bound and returned. If binding fails the result is null, and later
      // matches are not tried.
      return Rebound(record, "NXAPI_GetEngineEx3");
    }
    return nullptr;
  });
}

int NXAPI_GetEngineInfoField(const ENGINE_INFO* engine, char* speaker, char* type) {
  // Only speaker and type are copied, so no slot is ever bound by this call.
  FieldOutputs out{};
  out.speaker = speaker;
  out.type = type;
  return CopyFields(engine, out);
}

int NXAPI_GetEngineInfoFieldEx(const ENGINE_INFO* engine, char* speaker, char* type,
                               char* libPath, char* dataPath, char* lang, char* gender,
                               char* version, int* slotRate, int* maxChannel, char* isoCode) {
  // The braced values follow FieldOutputs member order. Ex leaves speakerID, vendor and build date
  // null.
  return CopyFields(engine, {speaker, type, nullptr, libPath, dataPath, lang, gender, version,
                             slotRate, maxChannel, isoCode, nullptr, nullptr});
}

int NXAPI_GetEngineInfoFieldEx2(const ENGINE_INFO* engine, char* speaker, char* type,
                                int* speakerID, char* libPath, char* dataPath, char* lang,
                                char* gender, char* version, int* slotRate, int* maxChannel,
                                char* isoCode, char* vendor) {
  // Ex2 adds speakerID and vendor; the build date stays null.
  return CopyFields(engine, {speaker, type, speakerID, libPath, dataPath, lang, gender, version,
                             slotRate, maxChannel, isoCode, vendor, nullptr});
}

int NXAPI_GetEngineInfoFieldEx3(const ENGINE_INFO* engine, char* speaker, char* type,
                                int* speakerID, char* libPath, char* dataPath, char* lang,
                                char* gender, char* version, int* slotRate, int* maxChannel,
                                char* isoCode, char* vendor, char* buildDate) {
  // Ex3 fills every member of FieldOutputs.
  return CopyFields(engine, {speaker, type, speakerID, libPath, dataPath, lang, gender, version,
                             slotRate, maxChannel, isoCode, vendor, buildDate});
}

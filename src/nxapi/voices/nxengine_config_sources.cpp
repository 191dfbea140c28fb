// The two sources of installed voices: the settings store (one key per
// speaker and database type below a root) and the engine list files
// ("qwpath.ini", "nxpath.ini"). Both turn each voice into a record and hand
// it to AddEngineToList; a voice with missing, malformed or over-long values
// is skipped with an error line, never stored cut.

#include "voices/nxengine_config_sources.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "lrt_line.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "platform/settings_store.h"
#include "voices/nxengine_config.h"
#include "voices/nxengine_defaults.h"

// ----------------------------------------------------------- settings store

namespace {

// Each queried value gets a buffer of this size; QueryText offers the store one byte less, so the
// terminator it writes always fits.
constexpr std::size_t kValueSize = 1024;
// Speaker ids run from 0 to 9999, so the language number id / 100 stays between 0 and 99; for
// example, id 1203 uses language slot 12.
constexpr int kSpeakerIdLimit = 10000;

// Names a voice in error lines.
struct VoiceKey {
  // The file reader fills this field with the list file's name, so its error lines name the file
  // instead.
  const char* root;
  const char* speaker;
  const char* type;
};

// A missing value is kept apart from an unreadable one so that an optional value may be absent
// without dropping the voice. QueryText has already logged an unreadable value, so callers do not
// log it again.
enum class ValueState { kPresent, kMissing, kUnreadable };

// A string value of the key; anything else, or one longer than the buffer,
// is unreadable.
ValueState QueryText(const platform::SettingsKey& key, const char* name, char (&value)[kValueSize],
                     const VoiceKey& voice) {
  std::uint32_t type = 0;
  std::uint32_t size = sizeof value - 1;
  const platform::ErrorCode result = key.QueryValue(name, &type, value, &size);
  // A missing value is no error here; each caller decides whether the voice can do without it.
  if (result == platform::kErrorFileNotFound) return ValueState::kMissing;
  // Any other failure, or a value that is not a string, makes the voice unreadable. A buffer
  // overflow shows up as kErrorMoreData and is logged as "too long".
  if (result != 0 || type != platform::kRegString) {
    NXLOG_E("%s : %s\\%s\\%s : value \"%s\" is %s (%u), voice skipped",
            "engine_list_from_registry", voice.root, voice.speaker, voice.type, name,
            result == platform::kErrorMoreData ? "too long" : "not readable text",
            static_cast<unsigned>(result));
    return ValueState::kUnreadable;
  }
  // The size is at most 1023, so the index stays inside the 1024-byte buffer even when the
  // returned count includes the store's own terminator.
  value[size] = '\0';
  return ValueState::kPresent;
}

// Copies a value into its field, or refuses it when it does not fit.
template <std::size_t N>
bool StoreValue(char (&field)[N], const char* value, const char* name, const VoiceKey& voice) {
  // On refusal the field is left empty, so it never holds a shortened value.
  if (nx_copy_text(field, value)) return true;
  field[0] = '\0';
  NXLOG_E("%s : %s\\%s\\%s : value \"%s\" longer than %zu characters, voice skipped",
          "engine_list_from_registry", voice.root, voice.speaker, voice.type, name, N - 1);
  return false;
}

// This always returns false. That lets it end an `||` chain, as in ReadOptionalNumber, or be
// returned directly, as for a negative sampling rate.
bool ReportBadNumber(const char* name, const char* value, const VoiceKey& voice) {
  NXLOG_E("%s : %s\\%s\\%s : value \"%s\" is no valid number [%s], voice skipped",
          "engine_list_from_registry", voice.root, voice.speaker, voice.type, name, value);
  return false;
}

// "SpeakerID": required, 0 to 9999.
bool ReadSpeakerId(const platform::SettingsKey& key, const VoiceKey& voice, int* id) {
  char value[kValueSize];
  const ValueState state = QueryText(key, "SpeakerID", value, voice);
  // Only a missing id gets a warning here; an unreadable one was already logged by QueryText.
  if (state == ValueState::kMissing) {
    NXLOG_W("%s : %s\\%s\\%s : no SpeakerID, voice skipped", "engine_list_from_registry",
            voice.root, voice.speaker, voice.type);
  }
  if (state != ValueState::kPresent) return false;
  // Out-of-range ids are refused. For example, "9999" passes, while "10000" and "-1" skip the
  // voice.
  if (!nxengine_parse_int(value, id) || *id < 0 || *id >= kSpeakerIdLimit) {
    NXLOG_E("%s : %s\\%s\\%s : SpeakerID must be 0 to %d [%s], voice skipped",
            "engine_list_from_registry", voice.root, voice.speaker, voice.type,
            kSpeakerIdLimit - 1, value);
    return false;
  }
  return true;
}

// "Gender" and "Path" must be there.
bool ReadRequired(const platform::SettingsKey& key, ENGINE_INFO* record, const VoiceKey& voice) {
  char gender[kValueSize];
  char path[kValueSize];
  // Both values are queried before either is checked, so an unreadable Gender and an unreadable
  // Path are each logged. An empty Path counts as missing, but an empty Gender does not.
  const ValueState genderState = QueryText(key, "Gender", gender, voice);
  const ValueState pathState = QueryText(key, "Path", path, voice);
  if (genderState == ValueState::kUnreadable || pathState == ValueState::kUnreadable) return false;
  if (genderState == ValueState::kMissing || pathState == ValueState::kMissing || path[0] == '\0') {
    NXLOG_W("%s : %s\\%s\\%s : Gender or Path missing, voice skipped",
            "engine_list_from_registry", voice.root, voice.speaker, voice.type);
    return false;
  }
  // The false argument picks the settings-store reading of the gender text; the list-file reader
  // passes true.
  nx_copy_text(record->szGender, nxengine_gender(gender, false));
  // The value buffer holds up to 1023 characters, but a data root may hold only 255. A
  // 300-character Path therefore passes QueryText and is refused here.
  if (std::strlen(path) >= NXENGINE_PATH_SIZE) {
    NXLOG_E("%s : %s\\%s\\%s : Path longer than %d characters, voice skipped",
            "engine_list_from_registry", voice.root, voice.speaker, voice.type,
            NXENGINE_PATH_SIZE - 1);
    return false;
  }
  // The data root keeps its case: folders on this file system are told
  // apart by it, so folding it would lose the voice's data.
  record->pszDataPath = nx_strdup(path);
  // A failed copy returns false, so ReadVoice treats it as a skipped voice rather than as
  // kNoMemory.
  return record->pszDataPath != nullptr;
}

// An optional text value, lower-cased into its field. False only when the
// value is there but unusable.
template <std::size_t N>
bool ReadOptionalText(const platform::SettingsKey& key, const char* name, char (&field)[N],
                      const VoiceKey& voice) {
  char value[kValueSize];
  const ValueState state = QueryText(key, name, value, voice);
  if (state == ValueState::kMissing) return true;
  if (state == ValueState::kUnreadable) return false;
  // The value is lower-cased before the length check, so what is stored is the lower-case text.
  nx_lower_in_place(value);
  return StoreValue(field, value, name, voice);
}

// An optional number; *present tells whether it was there.
bool ReadOptionalNumber(const platform::SettingsKey& key, const char* name, int* number,
                        bool* present, const VoiceKey& voice) {
  char value[kValueSize];
  const ValueState state = QueryText(key, name, value, voice);
  *present = state == ValueState::kPresent;
  // A missing value returns true with present false, and an unreadable one returns false. Only a
  // present value is parsed, and a parse failure is logged and returns false.
  if (state != ValueState::kPresent) return state == ValueState::kMissing;
  return nxengine_parse_int(value, number) || ReportBadNumber(name, value, voice);
}

// "Lang" names the voice's language and, for every voice of that language
// number, the engine library.
bool ReadLang(const platform::SettingsKey& key, ENGINE_INFO* record, const VoiceKey& voice) {
  // The buffer starts empty, so a missing Lang leaves the default language that FillIdentity
  // already stored.
  char lang[NXAPI_SHORT_TEXT_SIZE] = "";
  if (!ReadOptionalText(key, "Lang", lang, voice)) return false;
  if (lang[0] == '\0') return true;
  nx_copy_text(record->szLang, lang);
  // Every voice in the same hundred shares this slot, and the last voice read wins. Ids 1201 and
  // 1250 both write slot 12.
  nx_copy_text(g_Process.szLangCode[record->nSpeakerID / 100], lang);
  return true;
}

bool ReadCodePageAndRate(const platform::SettingsKey& key, ENGINE_INFO* record,
                         const VoiceKey& voice) {
  int codePage = 0;
  int rate = 0;
  bool present = false;
  // Without a CodePage value, the code page taken from the language defaults in FillIdentity
  // stays.
  if (!ReadOptionalNumber(key, "CodePage", &codePage, &present, voice)) return false;
  if (present) {
    record->nCodePage = nxengine_code_page(CodePageSource::kRegistry, record->szVendor, codePage,
                                           record->nSpeakerID);
  }
  // ReadOptionalNumber sets present again on each call, so reusing it for the rate is sound.
  if (!ReadOptionalNumber(key, "SamplingRate", &rate, &present, voice)) return false;
  // A negative rate skips the voice, and the word "negative" is logged in place of the value text.
  if (present && rate < 0) return ReportBadNumber("SamplingRate", "negative", voice);
  if (present) record->nSamplingRate = nxengine_normalize_rate(rate);
  return true;
}

bool ReadOptional(const platform::SettingsKey& key, ENGINE_INFO* record, const VoiceKey& voice) {
  // This relies on FillIdentity having run, because the code page and language slot use nSpeakerID
  // and szVendor. The `&&` chain stops at the first unusable value, and the caller then frees the
  // record.
  return ReadLang(key, record, voice) && ReadCodePageAndRate(key, record, voice) &&
         ReadOptionalText(key, "ISOCode", record->szISOCode, voice) &&
         ReadOptionalText(key, "version", record->szVersion, voice) &&
         ReadOptionalText(key, "builddate", record->szBuildDate, voice);
}

// Fills in the defaults of language id / 100 first, so values read later override them. The file
// reader calls this too, passing the file name as the root.
void FillIdentity(ENGINE_INFO* record, const VoiceKey& voice, const char* vendor, int id) {
  nx_copy_text(record->szSpeaker, voice.speaker);
  nx_copy_text(record->szType, voice.type);
  nx_copy_text(record->szVendor, vendor);
  record->nSpeakerID = id;
  LANG_DEFAULTS defaults;
  nxengine_lang_defaults(id / 100, &defaults);
  nx_copy_text(record->szLang, defaults.szLang);
  nx_copy_text(record->szISOCode, defaults.szISOCode);
  record->nCodePage = defaults.nCodePage;
}

// Only kNoMemory stops the walk of a root; a skipped voice lets the walk go on to the next key.
enum class VoiceResult { kListed, kSkipped, kNoMemory };

// One "<root>\<speaker>\<type>" key.
VoiceResult ReadVoice(const platform::SettingsKey& key, const VoiceKey& voice, const char* vendor) {
  int id = 0;
  // The id is checked before a record is allocated, so a bad key costs no allocation.
  if (!ReadSpeakerId(key, voice, &id)) return VoiceResult::kSkipped;
  ENGINE_INFO* record = nxengine_new_record();
  if (record == nullptr) return VoiceResult::kNoMemory;
  FillIdentity(record, voice, vendor, id);
  // Every path that fails before AddEngineToList frees the record here. After AddEngineToList the
  // record is its own, and it frees the record itself when listing fails.
  if (!ReadRequired(key, record, voice) || !ReadOptional(key, record, voice)) {
    nxengine_free_record(record);
    return VoiceResult::kSkipped;
  }
  // The library path is built only after the optional values are read, so it comes after ReadLang
  // has stored this id's language code.
  record->pszLibPath = nxengine_lib_path_for(vendor, record->pszDataPath, id);
  if (record->pszLibPath == nullptr) {
    nxengine_free_record(record);
    return VoiceResult::kSkipped;
  }
  return AddEngineToList(record) != nullptr ? VoiceResult::kListed : VoiceResult::kSkipped;
}

// This holds the state of one root walk. skipListed makes ReadType pass over voices already listed
// in the vendor's family, and added counts the voices that AddEngineToList accepted.
struct RootReader {
  const char* root;
  const char* vendor;
  bool skipListed;
  int added;
};

// Key names arrive as stored; listed names are lower case.
bool LowerName(const std::string& name, char* field, std::size_t size, const char* what,
               const char* root) {
  // A name that is too long skips only this voice or speaker, not the whole root.
  if (!nx_copy_text(field, size, name.c_str())) {
    NXLOG_E("%s : %s : %s name longer than %zu characters, voice skipped [%s]",
            "engine_list_from_registry", root, what, size - 1, name.c_str());
    return false;
  }
  nx_lower_in_place(field);
  return true;
}

int ReadType(RootReader& reader, const platform::SettingsKey& speakerKey, const char* speaker,
             const std::string& typeName) {
  char type[NXAPI_SHORT_TEXT_SIZE];
  // The lower-case copy is used for matching and for the record, while the subkey is opened under
  // typeName exactly as stored.
  if (!LowerName(typeName, type, sizeof type, "type", speakerKey.Path().c_str())) return 0;
  // Subkeys whose name nxengine_rate_of_type does not know, so that it returns 0, are not treated
  // as voices.
  if (nxengine_rate_of_type(type) == 0) {
    NXLOG_W("%s : %s : \"%s\" is no database type, skipped", "engine_list_from_registry",
            speakerKey.Path().c_str(), type);
    return 0;
  }
  // This check runs before the key is opened. engine_list_from_registry always passes false, so
  // the skip applies only when another caller of nxengine_read_registry_root asks for it.
  if (reader.skipListed && nxengine_find_family_voice(speaker, type, reader.vendor) != nullptr) {
    return 0;
  }
  std::unique_ptr<platform::SettingsKey> typeKey;
  if (platform::SettingsStore::OpenKey(platform::Hive::kLocalMachine,
                                       speakerKey.Path() + "\\" + typeName, &typeKey) != 0) {
    return 0;
  }
  const VoiceResult result = ReadVoice(*typeKey, {reader.root, speaker, type}, reader.vendor);
  // Only running out of memory is passed up to stop the walk; every other outcome returns 0.
  if (result == VoiceResult::kNoMemory) return NXENGINE_MALLOC_ERROR;
  if (result == VoiceResult::kListed) ++reader.added;
  return 0;
}

int ReadSpeaker(RootReader& reader, const platform::SettingsKey& rootKey,
                const std::string& speakerName) {
  char speaker[NXAPI_SPEAKER_SIZE];
  if (!LowerName(speakerName, speaker, sizeof speaker, "speaker", reader.root)) return 0;
  std::unique_ptr<platform::SettingsKey> speakerKey;
  if (platform::SettingsStore::OpenKey(platform::Hive::kLocalMachine,
                                       rootKey.Path() + "\\" + speakerName, &speakerKey) != 0) {
    return 0;
  }
  std::string typeName;
  // Types are enumerated until EnumSubkey fails. A non-zero result, which can only be
  // NXENGINE_MALLOC_ERROR, ends the speaker at once.
  for (std::uint32_t index = 0; speakerKey->EnumSubkey(index, &typeName) == 0; ++index) {
    const int result = ReadType(reader, *speakerKey, speaker, typeName);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace

int nxengine_read_registry_root(const char* root, const char* vendor, bool skipListed,
                                int* added) {
  *added = 0;
  std::unique_ptr<platform::SettingsKey> rootKey;
  if (platform::SettingsStore::OpenKey(platform::Hive::kLocalMachine, root, &rootKey) != 0) {
    return NXENGINE_OPEN_REGISTRY_ERROR;
  }
  RootReader reader{root, vendor, skipListed, 0};
  std::string speakerName;
  int result = 0;
  // The walk stops at the first speaker that reports an error. Voices listed before that point
  // stay in the list and are counted.
  for (std::uint32_t index = 0; result == 0 && rootKey->EnumSubkey(index, &speakerName) == 0;
       ++index) {
    result = ReadSpeaker(reader, *rootKey, speakerName);
  }
  *added = reader.added;
  if (result == NXENGINE_MALLOC_ERROR) {
    NXLOG_E("%s : %s : no memory for a voice record", "engine_list_from_registry", root);
  }
  return result;
}

int engine_list_from_registry(const char* root, const char* vendor) {
  NXLOG_T("engine_list_from_registry");
  int added = 0;
  const int result = nxengine_read_registry_root(root, vendor, false, &added);
  // An unopened root gives -1, which makes ReadFirstRoot try the next root. A memory error still
  // returns the count, so that root counts as read and no other root is tried.
  return result == NXENGINE_OPEN_REGISTRY_ERROR ? -1 : added;
}

// ------------------------------------------------------- engine list files

namespace {

// Reading the file in binary mode keeps the CR of CRLF line ends, so the root and value parsers
// strip it themselves.
constexpr std::size_t kLineSize = 1024;  // at most 1023 characters a line
constexpr char kPackKeyword[] = "packname ";
constexpr char kPathKeyword[] = "Path";
constexpr const char* kPackMarkers[] = {"_setup_engine", "_setup_emblinux_engine"};
// Any run of these characters may follow "Path"; exactly one must follow the id.
constexpr char kSeparators[] = "_:";
// A value ends at its first underscore or colon, so "Lang:kor_x" gives "kor" and no value can
// contain an underscore.
constexpr char kValueEnds[] = "_:\r\n";

// This carries the state across lines. pending belongs to the reader until HandOver passes it on
// or DropVoice frees it.
struct ListFileReader {
  const char* file;
  const char* vendor;
  int line;
  char speaker[NXAPI_SPEAKER_SIZE];  // of the voice the last packname line named
  char type[NXAPI_SHORT_TEXT_SIZE];
  // Set by a well-formed packname line and cleared by DropVoice, so a Path line that follows a
  // dropped voice is ignored.
  bool voiceNamed;
  ENGINE_INFO* pending;  // created by the Path line, completed by the value lines
  int added;
};

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void ReportLine(const ListFileReader& reader, const char* problem, const char* text) {
  NXLOG_E("%s : %s:%d : %s [%.80s]", "engine_list_from_ini", reader.file, reader.line, problem,
          text);
}

// pending is cleared whether or not AddEngineToList accepts the record, because that call owns the
// record from then on; only an accepted voice is counted.
void HandOver(ListFileReader& reader) {
  if (reader.pending != nullptr && AddEngineToList(reader.pending) != nullptr) ++reader.added;
  reader.pending = nullptr;
}

// Drops the voice being read; its remaining lines change nothing.
void DropVoice(ListFileReader& reader, const char* problem, const char* text) {
  ReportLine(reader, problem, text);
  // Once pending is null, later value lines are ignored by SetValue. Once voiceNamed is cleared, a
  // later Path line is ignored until the next packname line.
  nxengine_free_record(reader.pending);
  reader.pending = nullptr;
  reader.voiceNamed = false;
}

// "packname <speaker>_<type>_setup_engine": the speaker may hold
// underscores, the type follows the last one.
void NameVoice(ListFileReader& reader, const char* rest) {
  // A new packname line completes the voice before it, so that voice is handed over first.
  HandOver(reader);
  reader.voiceNamed = false;
  const char* marker = nullptr;
  // The earliest marker found wins, and the name is the text before it.
  for (const char* candidate : kPackMarkers) {
    const char* found = std::strstr(rest, candidate);
    if (found != nullptr && (marker == nullptr || found < marker)) marker = found;
  }
  char name[kLineSize] = "";
  if (marker != nullptr) nx_copy_text(name, sizeof name, std::string(rest, marker).c_str());
  // The split is at the last underscore, so "voice_one_t1_setup_engine" gives speaker "voice_one"
  // and type "t1".
  char* split = std::strrchr(name, '_');
  // A missing marker leaves name empty, which yields no underscore. A leading or trailing
  // underscore would leave the speaker or the type empty, and each of these cases skips the voice.
  if (split == nullptr || split == name || split[1] == '\0') {
    ReportLine(reader, "packname line needs <speaker>_<type>_setup_engine, voice skipped", rest);
    return;
  }
  *split = '\0';
  if (!nx_copy_text(reader.speaker, name) || !nx_copy_text(reader.type, split + 1)) {
    ReportLine(reader, "speaker or type name too long, voice skipped", rest);
    return;
  }
  nx_lower_in_place(reader.speaker);
  nx_lower_in_place(reader.type);
  reader.voiceNamed = true;
}

ENGINE_INFO* NewListedVoice(const ListFileReader& reader, int id, const char* root) {
  ENGINE_INFO* record = nxengine_new_record();
  // Any failed allocation frees whatever was made and returns null, and the caller drops the
  // voice.
  if (record == nullptr) return nullptr;
  FillIdentity(record, {reader.file, reader.speaker, reader.type}, reader.vendor, id);
  record->pszDataPath = nx_strdup(root);
  record->pszLibPath = nxengine_lib_path_for(reader.vendor, root, id);
  if (record->pszDataPath == nullptr || record->pszLibPath == nullptr) {
    nxengine_free_record(record);
    return nullptr;
  }
  return record;
}

// "Path" <separators> <speaker id> <one separator> <data root>. Returns
// false when reading must stop.
bool CreateVoice(ListFileReader& reader, const char* line) {
  // Worked example: "Path_:42:/data/v" skips "_:", reads the digits "42", finds ':' after them and
  // takes "/data/v" as the root. "Path42/x" fails because '/' is no separator.
  const char* id_text = line + std::strlen(kPathKeyword);
  id_text += std::strspn(id_text, kSeparators);
  const std::size_t digits = std::strspn(id_text, "0123456789");
  char root[kLineSize] = "";
  const char after_id = id_text[digits];
  if (digits > 0 && after_id != '\0' && std::strchr(kSeparators, after_id) != nullptr) {
    nx_copy_text(root, id_text + digits + 1);
    root[std::strcspn(root, "\r\n")] = '\0';
  }
  // A malformed Path line drops any voice still pending and stops reading the whole file. Voices
  // handed over before it stay listed.
  if (root[0] == '\0') {
    DropVoice(reader, "Path line without speaker id or data root ends the file", line);
    return false;
  }
  // While a record is pending, a second Path line under the same packname is ignored, so the first
  // one wins.
  if (!reader.voiceNamed || reader.pending != nullptr) {
    ReportLine(reader, "Path line without a packname line of its own is ignored", line);
    return true;
  }
  char id_copy[kLineSize];
  // The digits are copied on their own, because id_text runs on into the root. Since only digits
  // are taken, the id cannot be negative.
  nx_copy_text(id_copy, sizeof id_copy, std::string(id_text, digits).c_str());
  int id = 0;
  if (!nxengine_parse_int(id_copy, &id) || id >= kSpeakerIdLimit) {
    DropVoice(reader, "speaker id must be 0 to 9999, voice skipped", line);
  } else if (std::strlen(root) >= NXENGINE_PATH_SIZE) {
    DropVoice(reader, "data root longer than 255 characters, voice skipped", line);
  } else if ((reader.pending = NewListedVoice(reader, id, root)) == nullptr) {
    DropVoice(reader, "voice record could not be made, voice skipped", line);
  }
  return true;
}

// Value setters: null on success, else what is wrong with the value.
const char* SetLang(ListFileReader& reader, const char* value) {
  ENGINE_INFO* record = reader.pending;
  if (!nx_copy_text(record->szLang, value)) return "language code longer than 9 characters";
  nx_lower_in_place(record->szLang);
  // The library is named after the language: a new code moves it.
  nx_copy_text(g_Process.szLangCode[record->nSpeakerID / 100], record->szLang);
  char* library = nxengine_lib_path_for(reader.vendor, record->pszDataPath, record->nSpeakerID);
  if (library == nullptr) return "engine library path cannot be built";
  // The old path is freed only after the new one has been built. If the build fails, the old path
  // stays until DropVoice frees the record.
  nx_free(record->pszLibPath);
  record->pszLibPath = library;
  return nullptr;
}

const char* SetCodePage(ListFileReader& reader, const char* value) {
  int codePage = 0;
  if (!nxengine_parse_int(value, &codePage)) return "code page is no number";
  reader.pending->nCodePage = nxengine_code_page(CodePageSource::kConfigFile, reader.vendor,
                                                 codePage, reader.pending->nSpeakerID);
  return nullptr;
}

const char* SetGender(ListFileReader& reader, const char* value) {
  // The true argument picks the list-file reading of the gender text.
  nx_copy_text(reader.pending->szGender, nxengine_gender(value, true));
  return nullptr;
}

const char* SetISOCode(ListFileReader& reader, const char* value) {
  return nx_copy_text(reader.pending->szISOCode, value) ? nullptr
                                                         : "ISO code longer than 9 characters";
}

const char* SetSamplingRate(ListFileReader& reader, const char* value) {
  int rate = 0;
  if (!nxengine_parse_int(value, &rate) || rate < 0) return "sampling rate is no rate";
  reader.pending->nSamplingRate = nxengine_normalize_rate(rate);
  return nullptr;
}

struct ValueKeyword {
  const char* keyword;
  const char* (*set)(ListFileReader&, const char*);
};
// Keywords include their colon and are matched as prefixes, in table order.
constexpr ValueKeyword kValueKeywords[] = {
    {"Lang:", SetLang},         {"CodePage:", SetCodePage},          {"Gender:", SetGender},
    {"ISOCode:", SetISOCode},   {"SamplingRate:", SetSamplingRate},
};

const ValueKeyword* ValueKeywordOf(const char* line) {
  for (const ValueKeyword& entry : kValueKeywords) {
    if (StartsWith(line, entry.keyword)) return &entry;
  }
  return nullptr;
}

void SetValue(ListFileReader& reader, const ValueKeyword& entry, const char* line) {
  // A value line with no pending voice is ignored: either no Path line came first, or the voice
  // was dropped.
  if (reader.pending == nullptr) return;
  char value[kLineSize];
  nx_copy_text(value, line + std::strlen(entry.keyword));
  value[std::strcspn(value, kValueEnds)] = '\0';
  // An empty value, such as "Lang:" or "Lang:_x", drops the voice just as an invalid one does.
  const char* problem = value[0] == '\0' ? "empty value" : entry.set(reader, value);
  if (problem != nullptr) DropVoice(reader, problem, line);
}

// This is used only for over-long lines, to decide whether the cut line would have changed a
// voice.
bool IsKeywordLine(const char* line) {
  return StartsWith(line, kPackKeyword) || StartsWith(line, kPathKeyword) ||
         ValueKeywordOf(line) != nullptr;
}

// False when reading must stop.
bool HandleLine(ListFileReader& reader, const char* line) {
  // The packname keyword is tested first; a line that matches no keyword is ignored.
  if (StartsWith(line, kPackKeyword)) {
    NameVoice(reader, line + std::strlen(kPackKeyword));
  } else if (StartsWith(line, kPathKeyword)) {
    return CreateVoice(reader, line);
  } else if (const ValueKeyword* entry = ValueKeywordOf(line)) {
    SetValue(reader, *entry, line);
  }
  return true;
}

}  // namespace

int engine_list_from_ini(const char* file, const char* vendor) {
  NXLOG_T("engine_list_from_ini");
  std::FILE* stream = std::fopen(file, "rb");
  // A missing file counts as zero voices, not as an error, so ReadListFiles can add up both files.
  if (stream == nullptr) {
    NXLOG_D("%s : no engine list file %s", "engine_list_from_ini", file);
    return 0;
  }
  ListFileReader reader{file, vendor, 0, "", "", false, nullptr, 0};
  char line[kLineSize];
  for (LrtLineResult result; (result = lrt_read_line(stream, line, sizeof line)) != LRT_LINE_END;) {
    ++reader.line;
    if (result == LRT_LINE_LONG) {
      // A cut keyword line would give the voice wrong values; a new voice's
      // line still closes the previous one, which is complete.
      if (StartsWith(line, kPackKeyword)) HandOver(reader);
      if (IsKeywordLine(line)) {
        DropVoice(reader, "line longer than 1023 characters, voice skipped", line);
      }
      continue;
    }
    // Only a malformed Path line ends the loop early, and it has already dropped the pending
    // voice.
    if (!HandleLine(reader, line)) break;
  }
  std::fclose(stream);
  // This hands over the last voice, which no later packname line closed.
  HandOver(reader);
  // The result is the number of voices listed, which is never negative.
  return reader.added;
}

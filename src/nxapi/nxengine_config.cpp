// The installed engine list: appending a voice and binding it to an engine
// slot, removing voices, building the list at initialization and releasing
// it at exit, the exact lookups the engine loader uses, and the facts every
// source of voices shares (language defaults, database type codes, rates,
// code pages and library paths).
#include "nxengine_config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxapi/nxapi_errors.h"
#include "nxapi_dll.h"
#include "nxapi_error.h"
#include "nxapi_log.h"
#include "nxapi_memory.h"
#include "nxapi_state.h"
#include "nxapi_string.h"
#include "nxengine.h"
#include "platform/paths.h"

// Head of the doubly linked list of installed voices; AppendNode adds at the tail, and DestroyNode
// moves the head when it removes the first node.
ENGINE_LIST_NODE* g_pEngineListHead = nullptr;

// ---------------------------------------------------------------- defaults

namespace {

// Indexed by language number; 35 has no language.
constexpr LANG_DEFAULTS kLangDefaults[] = {
    {"kor", 949, "ko-KR"},  {"eng", 1252, "en-US"},  {"chi", 936, "zh-CN"},
    {"jpn", 932, "ja-JP"},  {"spa", 1252, "es-MX"},  {"bre", 1252, "en-GB"},
    {"cfr", 1252, "fr-CA"}, {"twn", 936, "zh-TW"},   {"yue", 936, "zh-HK"},
    {"tha", 874, "th-TH"},  {"bpt", 1252, "pt-BR"},  {"ger", 1252, "de-DE"},
    {"esp", 1252, "es-ES"}, {"ita", 1252, "it-IT"},  {"fre", 1252, "fr-FR"},
    {"por", 1252, "pt-PT"}, {"swe", 1252, "sv-SE"},  {"dut", 1252, "nl-NL"},
    {"rus", 1251, "ru-RU"}, {"aue", 1252, "en-AU"},  {"hun", 1250, "hu-HU"},
    {"ind", 1252, "id-ID"}, {"ron", 1250, "ro-RO"},  {"slk", 1250, "sk-SK"},
    {"nor", 1252, "nb-NO"}, {"asp", 1252, "es-AR"},  {"hin", 57002, "hi-IN"},
    {"ces", 1250, "cs-CZ"}, {"ine", 1252, "en-IN"},  {"arb", 1256, "ar-AE"},
    {"pol", 1250, "pl-PL"}, {"heb", 1255, "he-IL"},  {"tur", 1254, "tr-TR"},
    {"bdu", 1252, "nl-BE"}, {"lav", 1257, "la-LV"},  {nullptr, 1252, nullptr},
    {"dan", 1252, "da-DK"}, {"fin", 1252, "fi-FI"},  {"cat", 1252, "ca-ES"},
    {"cym", 28604, "cy-GB"}, {"vie", 1258, "vi-VN"}, {"ste", 1252, "en-SC"},
    {"ire", 1252, "en-IE"}, {"nze", 1257, "en-NZ"},  {"zae", 1252, "en-ZA"},
    {"bfr", 1252, "fr-BE"}, {"ell", 1253, "el-GR"},  {"ukr", 1251, "uk-UA"},
    {"isl", 1252, "is-IS"}, {"fsw", 1252, "sv-FI"},  {"tam", 57004, "ta-IN"},
    {"ben", 57003, "be-IN"}, {"lsp", 1252, "es-419"}, {"gle", 28604, "ga-IE"},
    {"pap", 1252, "pap-BQ"}, {"slv", 1250, "sl-SI"}, {"hrv", 1250, "hr-HR"},
    {"bul", 1251, "bg-BG"},
};
constexpr int kLangDefaultCount = sizeof kLangDefaults / sizeof kLangDefaults[0];
// The table is indexed by language number, so it must keep exactly one entry per number from 0 to
// 57, with entry 35 empty.
static_assert(kLangDefaultCount == 58);

constexpr int kDefaultCodePage = 1252;
constexpr int kQwCodePage = 30000;  // the qw engines take UTF-8
constexpr int kChineseCodePage = 936;

// A database type is one quality letter and one rate code.
constexpr char kTypeLetters[] = "mclhdpnqge";
struct RateCode {
  char szCode[3];
  int nRate;
};
// Two-digit codes that follow the quality letter of a database type, each with its sampling rate
// in Hz.
constexpr RateCode kRateCodes[] = {{"08", 8000},   {"11", 11025}, {"16", 16000},
                                   {"22", 22050},  {"44", 44100}, {"48", 48000}};

// Speaker ids 700 to 799 are Chinese voices whose text is always GBK.
int WithChineseSpeakers(int codePage, int speakerID) {
  // Applied after the vendor's page is chosen, so these speakers get 936 even when a different
  // page was configured.
  return speakerID >= 700 && speakerID <= 799 ? kChineseCodePage : codePage;
}

// Formats into a fresh nx_strdup'ed path; null when it would not fit.
char* FormatOwnedPath(const char* format, ...) NXLOG_PRINTF(1);
char* FormatOwnedPath(const char* format, ...) {
  char path[NXENGINE_PATH_SIZE];
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(path, sizeof path, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length it would have written, so a result as large as the buffer means
  // the path was cut and is refused.
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof path) {
    NXLOG_E("engine library path longer than %d characters is refused", NXENGINE_PATH_SIZE - 1);
    return nullptr;
  }
  return nx_strdup(path);
}

// The language code the engine library of a speaker is named after.
const char* LibraryLangCode(int speakerID) {
  // The language number is the speaker id divided by 100: speaker 1203 uses entry 12. Negative
  // ids, and ids from NXAPI_LANG_COUNT * 100 up, have no entry. An entry that was never filled
  // gives an empty code.
  if (speakerID < 0 || speakerID / 100 >= NXAPI_LANG_COUNT) return nullptr;
  return g_szLangCode[speakerID / 100];
}

const char* SeparatorAfter(const char* folder) {
  static const char separator[] = {platform::kPathSeparator, '\0'};
  // An empty folder gets no separator, so the result stays a relative path instead of starting at
  // the root.
  return folder[0] == '\0' || nx_ends_with_separator(folder) ? "" : separator;
}

}  // namespace

bool nxengine_lang_defaults(int languageNumber, LANG_DEFAULTS* out) {
  if (languageNumber >= 0 && languageNumber < kLangDefaultCount &&
      kLangDefaults[languageNumber].szLang != nullptr) {
    *out = kLangDefaults[languageNumber];
    return true;
  }
  *out = {"", kDefaultCodePage, ""};
  return false;
}

int nxengine_rate_of_type(const char* type) {
  // The type must be exactly one listed letter and one listed rate code: "m16" gives 16000, while
  // "x16" (letter not listed), "m12" (no such rate code) and "m160" (four characters) give 0.
  if (type == nullptr || std::strlen(type) != 3 || std::strchr(kTypeLetters, type[0]) == nullptr) {
    return 0;
  }
  for (const RateCode& code : kRateCodes) {
    if (std::strcmp(type + 1, code.szCode) == 0) return code.nRate;
  }
  return 0;
}

int nxengine_normalize_rate(int rate) {
  // Rounded rates are mapped to 11025, 22050 and 44100; any other value passes unchanged.
  switch (rate) {
    case 11000: return 11025;
    case 22000: return 22050;
    case 44000: return 44100;
    default: return rate;
  }
}

int nxengine_code_page(CodePageSource source, const char* vendor, int codePage, int speakerID) {
  // Example: from the registry, a non-qw vendor with code page 0 and speaker 1100 gives 1252, and
  // speaker 750 gives 936. A qw vendor gives 30000 from the registry or a configuration file,
  // except speakers 700 to 799, which still get 936. As a host argument, a qw vendor always gives
  // 30000.
  const bool qw = IsQwVendor(vendor);
  switch (source) {
    case CodePageSource::kRegistry:
      if (!qw && codePage < 1) codePage = kDefaultCodePage;
      return WithChineseSpeakers(qw ? kQwCodePage : codePage, speakerID);
    case CodePageSource::kConfigFile:
      return WithChineseSpeakers(qw ? kQwCodePage : codePage, speakerID);
    case CodePageSource::kHostArgument:
      if (qw) return kQwCodePage;
      return WithChineseSpeakers(codePage < 1 ? kDefaultCodePage : codePage, speakerID);
  }
  // Reached only for a source value outside the named cases; the page passes unchanged.
  return codePage;
}

char* nxengine_lib_path_from_data_root(const char* dataRoot, int speakerID) {
  const char* lang = LibraryLangCode(speakerID);
  if (dataRoot == nullptr || lang == nullptr) return nullptr;
  const char separator[] = {platform::kPathSeparator, '\0'};
  // Example with '/' as separator and the default language table: data root "/voices" and speaker
  // 1103 give "/voices/bin/nx_ger" followed by the library suffix.
  return FormatOwnedPath("%s%sbin%snx_%s%s", dataRoot, SeparatorAfter(dataRoot), separator,
                         lang, platform::kLibrarySuffix);
}

char* nxengine_lib_path_from_lib_dir(const char* libDir, int speakerID) {
  const char* lang = LibraryLangCode(speakerID);
  if (libDir == nullptr || lang == nullptr) return nullptr;
  return FormatOwnedPath("%s%snx_%s%s", libDir, SeparatorAfter(libDir), lang,
                         platform::kLibrarySuffix);
}

char* nxengine_qw_wrapper_path() {
  // The qw wrapper sits in the working directory, whatever the speaker or data root.
  return FormatOwnedPath("%s%slibqwttswrapper%s", g_szWorkPath, SeparatorAfter(g_szWorkPath),
                         platform::kLibrarySuffix);
}

char* nxengine_lib_path_for(const char* vendor, const char* dataRoot, int speakerID) {
  if (IsQwVendor(vendor)) return nxengine_qw_wrapper_path();
  return nxengine_lib_path_from_data_root(dataRoot, speakerID);
}

const char* nxengine_gender(const char* text, bool acceptLowerCase) {
  // Anything not starting with 'M' (or 'm' when allowed), null included, counts as female.
  const bool male = text != nullptr && (text[0] == 'M' || (acceptLowerCase && text[0] == 'm'));
  return male ? "M" : "F";
}

bool nxengine_parse_int(const char* text, int* out) {
  // strtol would also skip leading blanks; a value with them is not clean.
  if (text == nullptr || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                           text[0] == '+')) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Rejects trailing text, an empty number and values outside int: "12" and "-3" pass; "12a", "+"
  // and "99999999999" fail, and *out is left untouched on failure.
  if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

ENGINE_INFO* nxengine_new_record() {
  // Zeroed, so the path pointers start null and nxengine_free_record can take a half-filled
  // record.
  return static_cast<ENGINE_INFO*>(nx_calloc(1, sizeof(ENGINE_INFO)));
}

void nxengine_free_record(ENGINE_INFO* record) {
  if (record == nullptr) return;
  nx_free(record->pszLibPath);
  nx_free(record->pszDataPath);
  nx_free(record);
}

// -------------------------------------------------------------------- list

namespace {

// The list lock exists only while the SDK is initialized; before that the
// list is touched by one thread alone.
class EngineListLock {
 public:
  // The lock pointer is read once at construction, so the destructor leaves exactly the section it
  // entered, or none.
  EngineListLock() : section_(g_csEngineList) {
    if (section_ != nullptr) section_->Enter();
  }
  ~EngineListLock() {
    if (section_ != nullptr) section_->Leave();
  }
  EngineListLock(const EngineListLock&) = delete;
  EngineListLock& operator=(const EngineListLock&) = delete;

 private:
  platform::CriticalSection* section_;
};

// Walks the whole list, so each append costs one pass over the voices already listed.
ENGINE_LIST_NODE* LastNode() {
  ENGINE_LIST_NODE* node = g_pEngineListHead;
  while (node != nullptr && node->pNext != nullptr) node = node->pNext;
  return node;
}

ENGINE_LIST_NODE* NodeOf(const ENGINE_INFO* record) {
  for (ENGINE_LIST_NODE* node = g_pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine == record) return node;
  }
  return nullptr;
}

bool SameText(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Shuts the record's slot down, unlinks the node and frees both. At exit the
// converter also lets go of the record's code page.
void DestroyNode(ENGINE_LIST_NODE* node, bool releaseCodePage) {
  ENGINE_INFO* record = node->pEngine;
  // A negative id marks a record without a bound slot, which is not shut down.
  if (record->nEngineID >= 0) NXEngine_Exit(record->nEngineID);
  // Only ReleaseEngineList asks for this, so removing single voices leaves the converter's code
  // pages loaded.
  if (releaseCodePage && g_NXAPIDll.nxconv.bLinked && g_NXAPIDll.nxconv.exitcodepage != nullptr) {
    g_NXAPIDll.nxconv.exitcodepage(record->nCodePage);
  }
  // The neighbours are relinked and the head is moved before anything is freed, so no node is left
  // pointing at freed memory.
  if (node->pPrev != nullptr) node->pPrev->pNext = node->pNext;
  if (node->pNext != nullptr) node->pNext->pPrev = node->pPrev;
  if (g_pEngineListHead == node) g_pEngineListHead = node->pNext;
  nxengine_free_record(record);
  nx_free(node);
}

ENGINE_LIST_NODE* AppendNode(ENGINE_INFO* record) {
  auto* node = static_cast<ENGINE_LIST_NODE*>(nx_calloc(1, sizeof(ENGINE_LIST_NODE)));
  if (node == nullptr) return nullptr;
  node->pEngine = record;
  ENGINE_LIST_NODE* last = LastNode();
  // A provisional id one above the tail's id, or 0 for an empty list; nxengine_add_record then
  // replaces it with the bound slot, or with -1 on failure.
  record->nEngineID = last != nullptr ? static_cast<short>(last->pEngine->nEngineID + 1) : 0;
  node->pPrev = last;
  if (last != nullptr) {
    last->pNext = node;
  } else {
    g_pEngineListHead = node;
  }
  return node;
}

// The slot's own view of the engine wins: its version and build date.
void TakeSlotFacts(ENGINE_INFO* record, int slot) {
  record->nEngineID = static_cast<short>(slot);
  const NX_ENGINE_SLOT& bound = g_EngineSlots[slot];
  // Each fact is copied only when the slot reports a non-empty value that differs from the
  // record's.
  if (bound.szVersion[0] != '\0' && std::strcmp(record->szVersion, bound.szVersion) != 0) {
    nx_copy_text(record->szVersion, bound.szVersion);
  }
  if (bound.szBuildDate[0] != '\0' && std::strcmp(record->szBuildDate, bound.szBuildDate) != 0) {
    nx_copy_text(record->szBuildDate, bound.szBuildDate);
  }
}

// The converter needs the code-page library of the voice's text, which the
// voice ships in its "bin" folder under one of three names.
void PrepareCodePage(const ENGINE_INFO* record) {
  // Example with '/' separators: data root "/v/ger" and code page 1252 probe
  // "/v/ger/bin/charset1252", then "cp1252", then "px_cp1252", each with the library suffix. The
  // first that exists initializes the converter with the bin folder; when none exists the page is
  // not initialized.
  if (record->pszDataPath == nullptr || g_NXAPIDll.nxconv.initcodepage == nullptr) return;
  const char* root = record->pszDataPath;
  const char separator[] = {platform::kPathSeparator, '\0'};
  char bin[NXENGINE_PATH_SIZE];
  const int written =
      std::snprintf(bin, sizeof bin, "%s%sbin%s", root, SeparatorAfter(root), separator);
  // A bin folder path too long for the buffer skips the code page without a log line.
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof bin) return;
  for (const char* stem : {"charset", "cp", "px_cp"}) {
    char library[NXENGINE_PATH_SIZE + 32];
    std::snprintf(library, sizeof library, "%s%s%d%s", bin, stem, record->nCodePage,
                  platform::kLibrarySuffix);
    if (!platform::PathExists(library)) continue;
    const int result = g_NXAPIDll.nxconv.initcodepage(g_szWorkPath, bin, record->nCodePage,
                                                     g_fnLogCallback, g_nLogLevel);
    if (result != 0) NXLOG_W("nxconv_initcodepage (%d) [%s] : %d", record->nCodePage, bin, result);
    return;
  }
}

void RegisterWithModules(ENGINE_INFO* record) {
  // Without the SSML module nothing is registered, and the code page is not prepared either.
  if (!g_NXAPIDll.nxssml.bLinked) return;
  if (g_NXAPIDll.nxconv.bLinked) PrepareCodePage(record);
  if (g_NXAPIDll.nxssml.init_speaker != nullptr) {
    g_NXAPIDll.nxssml.init_speaker(record->nSpeakerID, record, record->szType, record->szLang,
                                   record->szVersion, record->pszDataPath, record->nEmphasis,
                                   record->nDBInfo);
  }
}

// Exact, case-sensitive match on speaker and type; null and empty text compare equal.
ENGINE_INFO* FindExact(const char* speaker, const char* type) {
  for (ENGINE_LIST_NODE* node = g_pEngineListHead; node != nullptr; node = node->pNext) {
    if (SameText(node->pEngine->szSpeaker, speaker) && SameText(node->pEngine->szType, type)) {
      return node->pEngine;
    }
  }
  return nullptr;
}

}  // namespace

int nxengine_bind_record(ENGINE_INFO* record) {
  // A new slot needs both paths; without them the loader could only refuse.
  if (IsEmpty(record->pszLibPath) || IsEmpty(record->pszDataPath)) {
    return NXENGINE_INVALID_PARAM_ERROR;
  }
  // Gives the slot number, or the loader's negative code, which nxengine_add_record passes on as
  // the outcome.
  const int slot = NXEngine_Init(record, record->szType, record->pszLibPath, record->pszDataPath,
                                 nullptr);
  if (slot >= 0) record->nEngineID = static_cast<short>(slot);
  return slot;
}

ENGINE_INFO* nxengine_add_record(ENGINE_INFO* record, int* result) {
  int ignored;
  // Lets callers pass a null result pointer without a check before each assignment.
  int& outcome = result != nullptr ? *result : ignored;
  outcome = NXENGINE_INVALID_PARAM_ERROR;
  // A null record only reports the invalid-parameter code. Every other failure below frees the
  // record, so after a null return the caller must not touch it again.
  if (record == nullptr) return nullptr;
  EngineListLock lock;
  // Two records of one voice would share a slot, and removing either one
  // would shut the other's engine down.
  if (FindExact(record->szSpeaker, record->szType) != nullptr) {
    NXLOG_E("%s : voice (%s-%s) is already listed, the second one is skipped", "AddEngineToList",
            record->szSpeaker, record->szType);
    nxengine_free_record(record);
    outcome = NXAPI_INVALID_VALUE_ERROR;
    return nullptr;
  }
  // A configured rate is normalized; without one the rate comes from the type code, and stays 0
  // when the type is not recognized.
  if (record->nSamplingRate != 0) {
    record->nSamplingRate = nxengine_normalize_rate(record->nSamplingRate);
  } else {
    record->nSamplingRate = nxengine_rate_of_type(record->szType);
  }
  record->nEmphasis = -1;
  // The node is appended before binding, and the list lock is held throughout, so the record is
  // listed while NXEngine_Init runs.
  ENGINE_LIST_NODE* node = AppendNode(record);
  if (node == nullptr) {
    NXLOG_E("%s : no memory for the list node of (%s-%s)", "AddEngineToList", record->szSpeaker,
            record->szType);
    nxengine_free_record(record);
    outcome = NXENGINE_MALLOC_ERROR;
    return nullptr;
  }
  outcome = nxengine_bind_record(record);
  if (outcome < 0) {
    NXLOG_E("%s NXEngine_Init Failure : %d, %d, %s, %s, %s, %s, %s", "AddEngineToList", outcome,
            record->nSpeakerID, record->szSpeaker, record->szType, record->szVendor,
            record->pszLibPath != nullptr ? record->pszLibPath : "",
            record->pszDataPath != nullptr ? record->pszDataPath : "");
    // The provisional id is no slot of this record: nothing to shut down.
    record->nEngineID = -1;
    DestroyNode(node, false);
    return nullptr;
  }
  NXLOG_I("%s NXEngine_Init Success : %d, %d, %s, %s, %s, %s, %s", "AddEngineToList", outcome,
          record->nSpeakerID, record->szSpeaker, record->szType, record->szVendor,
          record->pszLibPath, record->pszDataPath);
  // From here the record's id is the slot the loader returned, not the provisional id from
  // AppendNode.
  TakeSlotFacts(record, outcome);
  // Registered only after binding, so the SSML module sees the slot's version rather than the
  // configured one.
  RegisterWithModules(record);
  return record;
}

ENGINE_INFO* AddEngineToList(ENGINE_INFO* record) { return nxengine_add_record(record, nullptr); }

void RemoveEngineInList(ENGINE_INFO* record, int all) {
  EngineListLock lock;
  if (all == 1) NXLOG_I("%s : All Engines", "RemoveEngineInList");
  // all == 1 removes every node. Any other value removes only the node that holds record, and
  // nothing when record is not listed.
  ENGINE_LIST_NODE* node = all == 1 ? g_pEngineListHead : NodeOf(record);
  while (node != nullptr) {
    // The next node is read before DestroyNode frees this one.
    ENGINE_LIST_NODE* next = all == 1 ? node->pNext : nullptr;
    NXLOG_I("%s (%s, %s) (%d)", "RemoveEngineInList", node->pEngine->szSpeaker,
            node->pEngine->szType, node->pEngine->nEngineID);
    DestroyNode(node, false);
    node = next;
  }
  NXLOG_I("%s : finished", "RemoveEngineInList");
}

void ReleaseEngineList() {
  // Unlike RemoveEngineInList, this also lets the converter release each record's code page.
  NXLOG_T("ReleaseEngineList");
  EngineListLock lock;
  while (g_pEngineListHead != nullptr) DestroyNode(g_pEngineListHead, true);
}

ENGINE_INFO* NXENGINE_GETINSTALLINFO(const char* speaker, const char* type) {
  return NXENGINE_GETINSTALLINFO_EX(speaker, type, nullptr, nullptr);
}

ENGINE_INFO* NXENGINE_GETINSTALLINFO_EX(const char* speaker, const char* type,
                                        const char* libPath, const char* dataPath) {
  // The speaker is compared exactly. Type, library path and data path filter only when non-empty,
  // so with all three empty the first voice of that speaker matches.
  if (speaker == nullptr) return nullptr;
  for (ENGINE_LIST_NODE* node = g_pEngineListHead; node != nullptr; node = node->pNext) {
    const ENGINE_INFO* record = node->pEngine;
    if (std::strcmp(record->szSpeaker, speaker) != 0) continue;
    if (!IsEmpty(type) && std::strcmp(record->szType, type) != 0) continue;
    if (!IsEmpty(libPath) && !SameText(record->pszLibPath, libPath)) continue;
    if (!IsEmpty(dataPath) && !SameText(record->pszDataPath, dataPath)) continue;
    return node->pEngine;
  }
  return nullptr;
}

ENGINE_INFO* nxengine_find_voice(const char* speaker, const char* type) {
  if (speaker == nullptr) return nullptr;
  for (ENGINE_LIST_NODE* node = g_pEngineListHead; node != nullptr; node = node->pNext) {
    const ENGINE_INFO* record = node->pEngine;
    // Case-insensitive match on speaker and optional type; the paths are not compared.
    if (!nx_equal_ignore_case(record->szSpeaker, speaker)) continue;
    if (!IsEmpty(type) && !nx_equal_ignore_case(record->szType, type)) continue;
    return node->pEngine;
  }
  return nullptr;
}

// ------------------------------------------------------------------- build

namespace {

constexpr const char* kQwRoots[] = {"Software\\Brennick\\QW", "Software\\Denhollow\\QW",
                                    "Software\\DH\\QW"};
constexpr const char* kNxRoots[] = {"Software\\Brennick\\NX", "Software\\Denhollow\\NX",
                                    "Software\\PX\\NX"};

// Each family is read from the first of its roots that opens.
template <std::size_t N>
int ReadFirstRoot(const char* const (&roots)[N], const char* vendor) {
  for (const char* root : roots) {
    const int added = engine_list_from_registry(root, vendor);
    // A negative result moves on to the next root. Zero or more ends the search, so a root that
    // opens but lists no voices still hides the later roots. When no root opens, the family adds
    // 0.
    if (added >= 0) return added;
  }
  return 0;
}

int ReadListFileIn(const char* folder, const char* name, const char* vendor) {
  char path[NXENGINE_PATH_SIZE];
  const int written =
      std::snprintf(path, sizeof path, "%s%s%s", folder, SeparatorAfter(folder), name);
  // A folder too long for the buffer counts as zero voices.
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof path) {
    NXLOG_E("%s : engine list file path longer than %d characters [%s]", "BuildEngineList",
            NXENGINE_PATH_SIZE - 1, folder);
    return 0;
  }
  return engine_list_from_ini(path, vendor);
}

int ReadListFiles() {
  // A single named file is read as the px family only. Otherwise two fixed file names in szIniPath
  // give the qw and then the px voices.
  if (g_szIniFile[0] != '\0') return engine_list_from_ini(g_szIniFile, "px");
  return ReadListFileIn(g_szIniPath, "qwpath.ini", "qw") +
         ReadListFileIn(g_szIniPath, "nxpath.ini", "px");
}

}  // namespace

int BuildEngineList() {
  if (g_bUseIniFile) return ReadListFiles();
  // The qw family is read before the px family, so the qw voices take the first ids in the list.
  return ReadFirstRoot(kQwRoots, "qw") + ReadFirstRoot(kNxRoots, "px");
}

// What every source of voices shares: language defaults, database type
// codes, rates, code pages, genders, numbers and the engine library paths.

#include "voices/nxengine_defaults.h"

#include "voices/nxengine_config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "platform/paths.h"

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
// Row count; any language number at or past it falls back to the defaults in
// nxengine_lang_defaults.
constexpr int kLangDefaultCount = sizeof kLangDefaults / sizeof kLangDefaults[0];
// Row position is the language number, so adding or dropping a row stops the build instead of
// silently shifting every language after it.
static_assert(kLangDefaultCount == 58);

// Used when a language number has no row, and when a non-qw registry or host code page is below 1.
constexpr int kDefaultCodePage = 1252;
constexpr int kQwCodePage = 30000;  // the qw engines take UTF-8
// WithChineseSpeakers returns this in place of any source value, except for qw host arguments,
// which return before it.
constexpr int kChineseCodePage = 936;

// A database type is one quality letter and one rate code.
constexpr char kTypeLetters[] = "mclhdpnqge";
// szCode holds two digits plus the terminator that strcmp in nxengine_rate_of_type compares
// against.
struct RateCode {
  char szCode[3];
  int nRate;
};
// Six codes times the ten letters of kTypeLetters give the 60 known type codes; e.g. "h22" gives
// 22050.
constexpr RateCode kRateCodes[] = {{"08", 8000},   {"11", 11025}, {"16", 16000},
                                   {"22", 22050},  {"44", 44100}, {"48", 48000}};

// Speaker ids 700 to 799 are Chinese voices whose text is always GBK.
int WithChineseSpeakers(int codePage, int speakerID) {
  // Both ends are inclusive: 700 and 799 give 936, while 800 keeps the given code page.
  return speakerID >= 700 && speakerID <= 799 ? kChineseCodePage : codePage;
}

// Formats into a fresh nx_strdup'ed path; null when it would not fit.
char* FormatOwnedPath(const char* format, ...) NXLOG_PRINTF(1);
char* FormatOwnedPath(const char* format, ...) {
  // The path is built on the stack and copied to the heap only once it fits, so a refused path
  // allocates nothing.
  char path[NXENGINE_PATH_SIZE];
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(path, sizeof path, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length it wanted; a value equal to the buffer size means the terminator
  // was cut, so that is refused too rather than returned truncated. A negative value is a
  // formatting failure.
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof path) {
    NXLOG_E("engine library path longer than %d characters is refused", NXENGINE_PATH_SIZE - 1);
    return nullptr;
  }
  return nx_strdup(path);
}

// The language code the engine library of a speaker is named after.
const char* LibraryLangCode(int speakerID) {
  // Negative ids and ids whose hundreds reach NXAPI_LANG_COUNT give null, which keeps the
  // szLangCode index in range; e.g. speaker 1705 reads entry 17.
  if (speakerID < 0 || speakerID / 100 >= NXAPI_LANG_COUNT) return nullptr;
  return g_Process.szLangCode[speakerID / 100];
}


}  // namespace

bool nxengine_lang_defaults(int languageNumber, LANG_DEFAULTS* out) {
  // Both bounds and the empty row 35 are checked, so any int is accepted; e.g. 1 copies the
  // English row, while 35 or 58 falls through.
  if (languageNumber >= 0 && languageNumber < kLangDefaultCount &&
      kLangDefaults[languageNumber].szLang != nullptr) {
    *out = kLangDefaults[languageNumber];
    return true;
  }
  *out = {"", kDefaultCodePage, ""};
  return false;
}

int nxengine_rate_of_type(const char* type) {
  // A type must be exactly three characters long, which also stops strchr from matching the
  // terminator; the last two must equal a rate code, so "x16", "m160" and "m1" all give 0.
  if (type == nullptr || std::strlen(type) != 3 || std::strchr(kTypeLetters, type[0]) == nullptr) {
    return 0;
  }
  for (const RateCode& code : kRateCodes) {
    if (std::strcmp(type + 1, code.szCode) == 0) return code.nRate;
  }
  return 0;
}

// After this step, 22000 compares equal to the 22050 that nxengine_rate_of_type returns for a "22"
// type.
int nxengine_normalize_rate(int rate) {
  switch (rate) {
    case 11000: return 11025;
    case 22000: return 22050;
    case 44000: return 44100;
    default: return rate;
  }
}

// E.g. speaker 705 from the registry with a qw vendor gives 936, because the Chinese override
// follows the qw choice; as a host argument it gives 30000. A non-qw registry value of 0 for
// speaker 105 becomes 1252, while a config-file value of 0 passes through as 0.
int nxengine_code_page(CodePageSource source, const char* vendor, int codePage, int speakerID) {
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
  // Reached only for a source value outside the three enumerators.
  return codePage;
}

char* nxengine_lib_path_from_data_root(const char* dataRoot, int speakerID) {
  const char* lang = LibraryLangCode(speakerID);
  if (dataRoot == nullptr || lang == nullptr) return nullptr;
  // The separator is turned into a string so it can go through %s. nxengine_separator_after only
  // keeps the separator after dataRoot from being doubled.
  const char separator[] = {platform::kPathSeparator, '\0'};
  return FormatOwnedPath("%s%sbin%snx_%s%s", dataRoot, nxengine_separator_after(dataRoot), separator,
                         lang, platform::kLibrarySuffix);
}

char* nxengine_lib_path_from_lib_dir(const char* libDir, int speakerID) {
  const char* lang = LibraryLangCode(speakerID);
  if (libDir == nullptr || lang == nullptr) return nullptr;
  return FormatOwnedPath("%s%snx_%s%s", libDir, nxengine_separator_after(libDir), lang,
                         platform::kLibrarySuffix);
}

// Speaker and data root play no part: every qw voice gets this same path below
// g_Process.szWorkPath.
char* nxengine_qw_wrapper_path() {
  return FormatOwnedPath("%s%slibqwttswrapper%s", g_Process.szWorkPath, nxengine_separator_after(g_Process.szWorkPath),
                         platform::kLibrarySuffix);
}

char* nxengine_lib_path_for(const char* vendor, const char* dataRoot, int speakerID) {
  // The vendor alone decides, so a qw vendor gets the wrapper even when dataRoot is null.
  if (IsQwVendor(vendor)) return nxengine_qw_wrapper_path();
  return nxengine_lib_path_from_data_root(dataRoot, speakerID);
}

const char* nxengine_gender(const char* text, bool acceptLowerCase) {
  // A null text counts as female. Only the first character is read, so "Male" and "Mx" both give
  // "M".
  const bool male = text != nullptr && (text[0] == 'M' || (acceptLowerCase && text[0] == 'm'));
  return male ? "M" : "F";
}

bool nxengine_parse_int(const char* text, int* out) {
  // strtol would also skip leading blanks; a value with them is not clean.
  if (text == nullptr || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                           text[0] == '+')) {
    // *out is left untouched on every failure.
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // end == text rejects a lone sign; *end rejects trailing text such as "12a"; errno catches long
  // overflow. The range test matters where long is wider than int, e.g. "3000000000".
  if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

ENGINE_INFO* nxengine_new_record() {
  // The record is zeroed, so both path pointers start null and nxengine_free_record can release a
  // record that was never filled.
  return static_cast<ENGINE_INFO*>(nx_calloc(1, sizeof(ENGINE_INFO)));
}

void nxengine_free_record(ENGINE_INFO* record) {
  if (record == nullptr) return;
  // The record owns both paths; they are freed first because they are reached only through it.
  nx_free(record->pszLibPath);
  nx_free(record->pszDataPath);
  nx_free(record);
}

const char* nxengine_separator_after(const char* folder) {
  static const char separator[] = {platform::kPathSeparator, '\0'};
  // folder must not be null because its first character is read. An empty folder gets no
  // separator, so a name joined to it stays relative.
  return folder[0] == '\0' || nx_ends_with_separator(folder) ? "" : separator;
}

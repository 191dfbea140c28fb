
/*
 * Defines the SDK's process-wide paths, flags and language-code table, and creates and destroys
 * its five named critical sections. Both lock functions walk kLocks, so a new lock must be listed
 * there. Create skips locks that exist and destroy nulls each pointer, so repeating either call
 * does nothing more. nxapi_reset_lang_codes clears all 100 rows and then copies the 58 defaults
 * into rows 0 to 57.
 */
#include "base/nxapi_state.h"

#include <cstring>

char g_szWorkPath[NXAPI_PATH_SIZE];
char g_szIniPath[NXAPI_PATH_SIZE];
char g_szIniFile[NXAPI_PATH_SIZE];
int g_bUseIniFile;
char g_szTempFolder[NXAPI_PATH_SIZE];
int g_bInitialized;
char g_szLangCode[NXAPI_LANG_COUNT][NXAPI_LANG_CODE_SIZE];

platform::CriticalSection* g_csEngineList;
platform::CriticalSection* g_csVoiceList;
platform::CriticalSection* g_csSsml;
platform::CriticalSection* g_csFrame;
platform::CriticalSection* g_csThread;

namespace {

// Language number n (speaker id / 100) speaks kDefaultLangCodes[n]; 35 is
// unassigned, and numbers from 58 on start empty.
constexpr const char* kDefaultLangCodes[] = {
    "kor", "eng", "chi", "jpn", "spa", "bre", "cfr", "twn", "yue", "tha",   //  0- 9
    "bpt", "ger", "esp", "ita", "fre", "por", "swe", "dut", "rus", "aue",   // 10-19
    "hun", "ind", "ron", "slk", "nor", "asp", "hin", "ces", "ine", "arb",   // 20-29
    "pol", "heb", "tur", "bdu", "lav", "null", "dan", "fin", "cat", "cym",  // 30-39
    "vie", "ste", "ire", "nze", "zae", "bfr", "ell", "ukr", "isl", "fsw",   // 40-49
    "tam", "ben", "lsp", "gle", "pap", "slv", "hrv", "bul",                 // 50-57
};

platform::CriticalSection** const kLocks[] = {&g_csEngineList, &g_csVoiceList, &g_csSsml,
                                              &g_csFrame, &g_csThread};

}  // namespace

void nxapi_create_locks() {
  for (platform::CriticalSection** lock : kLocks) {
    if (*lock == nullptr) *lock = new platform::CriticalSection;
  }
}

void nxapi_destroy_locks() {
  for (platform::CriticalSection** lock : kLocks) {
    delete *lock;
    *lock = nullptr;
  }
}

void nxapi_reset_lang_codes() {
  // Rows 58 to 99 stay empty, and every default gets its terminator from this clearing.
  std::memset(g_szLangCode, 0, sizeof g_szLangCode);
  int number = 0;
  for (const char* code : kDefaultLangCodes) {
    // strncpy stops at 9 characters and adds no terminator when it cuts, so the memset above
    // supplies it.
    std::strncpy(g_szLangCode[number++], code, NXAPI_LANG_CODE_SIZE - 1);
  }
}

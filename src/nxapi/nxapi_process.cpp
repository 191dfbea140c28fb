
#include "nxapi_process.h"

#include <cstring>

#include "base/nxapi_string.h"

NXAPI_PROCESS g_Process;

namespace {

// Language number n (speaker id / 100) speaks kDefaultLangCodes[n]; 35 is
// unassigned, and numbers from 58 on start empty.
// clang-format off
constexpr const char* kDefaultLangCodes[] = {
    "kor", "eng", "chi", "jpn", "spa", "bre", "cfr", "twn", "yue", "tha",   //  0- 9
    "bpt", "ger", "esp", "ita", "fre", "por", "swe", "dut", "rus", "aue",   // 10-19
    "hun", "ind", "ron", "slk", "nor", "asp", "hin", "ces", "ine", "arb",   // 20-29
    "pol", "heb", "tur", "bdu", "lav", "null", "dan", "fin", "cat", "cym",  // 30-39
    "vie", "ste", "ire", "nze", "zae", "bfr", "ell", "ukr", "isl", "fsw",   // 40-49
    "tam", "ben", "lsp", "gle", "pap", "slv", "hrv", "bul",                 // 50-57
};
// clang-format on

}  // namespace

void nxapi_reset_lang_codes() {
  std::memset(g_Process.szLangCode, 0, sizeof g_Process.szLangCode);
  int number = 0;
  for (const char* code : kDefaultLangCodes) nx_copy_text(g_Process.szLangCode[number++], code);
}

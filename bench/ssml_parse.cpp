// Parsing plain text sent with the SSML flag in which every third byte is
// a stray "<" or "&" (each escaped by the parser, one offset edit each),
// against the same words already escaped inside <speak> (no edits), in the
// same run, through the parser module as the SDK loads it. Both parses
// map every text event back to the caller's text, so the ratio stray /
// escaped shows what the edits cost: about 1 while a lookup is
// logarithmic, and growing with the count (seconds at 40,000) when every
// lookup walks the edits from the first.
//
// A second table times the parse against the length of the text (25 KB
// to 1.6 MB) with 0, 1 and 10 % of its bytes a stray "<": the time per KB
// should stay flat (linear in the length), and 200 KB parse in well under
// 50 ms.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "lorvane_test_paths.h"
#include "modules/nxssml.h"
#include "nxapi/nxapi_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

struct Parser {
  PX_SSML_FT_V3_FUNC v3 = nullptr;
  PX_SSML_FT_V3_FREE_FUNC v3_free = nullptr;
  PX_SSML_FT_V3_SYNC_FREE_FUNC v3_sync_free = nullptr;
};

// The best of kRounds parses, in milliseconds; -1 when the parse failed.
double BestParseMs(const Parser& parser, const std::string& text, ENGINE_INFO* engine) {
  double best = -1;
  for (int round = 0; round < kRounds; ++round) {
    NXSSML_ERROR_BLOCK errors{};
    void* segments = nullptr;
    void* sync = nullptr;
    const auto started = Clock::now();
    const int count = parser.v3(text.c_str(), &errors, engine, 22050, "f22", "eng", "1.0", &segments, &sync);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    parser.v3_free(segments);
    parser.v3_sync_free(sync);
    if (count < 1) return -1;
    best = best < 0 ? ms : std::min(best, ms);
  }
  return best;
}

// `bytes` of words, in which `stray_percent` of the bytes are a stray "<",
// spread evenly.
std::string TextWithStrays(std::size_t bytes, int stray_percent) {
  static constexpr const char* kWords[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo "};
  std::string text;
  text.reserve(bytes + 16);
  std::size_t word = 0;
  std::size_t strays = 0;
  while (text.size() < bytes) {
    if (strays * 100 < text.size() * static_cast<std::size_t>(stray_percent)) {
      text += '<';
      ++strays;
    } else {
      text += kWords[word++ % std::size(kWords)];
    }
  }
  text.resize(bytes);
  return text;
}

// Time against length: ms and ms per KB for each length and stray share.
int LengthTable(const Parser& parser, ENGINE_INFO* engine) {
  constexpr std::size_t kLengthsKb[] = {25, 50, 100, 200, 400, 800, 1600};
  constexpr int kStrayPercents[] = {0, 1, 10};
  std::printf("\n%8s %8s %10s %10s\n", "length", "stray %", "ms", "ms per KB");
  int failures = 0;
  for (const int percent : kStrayPercents) {
    double first_per_kb = 0;
    double last_per_kb = 0;
    for (const std::size_t kb : kLengthsKb) {
      const double ms = BestParseMs(parser, TextWithStrays(kb * 1024, percent), engine);
      if (ms < 0) {
        std::fprintf(stderr, "the parse of %zu KB with %d %% strays failed\n", kb, percent);
        ++failures;
        continue;
      }
      const double per_kb = ms / static_cast<double>(kb);
      if (first_per_kb == 0) first_per_kb = per_kb;
      last_per_kb = per_kb;
      std::printf("%6zuKB %8d %10.2f %10.4f%s\n", kb, percent, ms, per_kb,
                  kb == 200 ? (ms < 50 ? "   (aim < 50 ms: met)" : "   (aim < 50 ms: MISSED)") : "");
    }
    // 1 when linear; 2 would mean the time per KB doubled from the first
    // length to the last.
    if (first_per_kb > 0)
      std::printf("%8s %8d growth of ms per KB, %zu -> %zu KB: %.2f\n", "", percent, kLengthsKb[0],
                  std::size(kLengthsKb) > 0 ? kLengthsKb[std::size(kLengthsKb) - 1] : 0, last_per_kb / first_per_kb);
  }
  return failures;
}

}  // namespace

int main() {
  void* library = dlopen(LORVANE_NXSSML_LIB, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load the parser: %s\n", dlerror());
    return 1;
  }
  Parser parser;
  parser.v3 = reinterpret_cast<PX_SSML_FT_V3_FUNC>(dlsym(library, "px_ssml_ft_v3"));
  parser.v3_free = reinterpret_cast<PX_SSML_FT_V3_FREE_FUNC>(dlsym(library, "px_ssml_ft_v3_free"));
  parser.v3_sync_free = reinterpret_cast<PX_SSML_FT_V3_SYNC_FREE_FUNC>(dlsym(library, "px_ssml_ft_v3_sync_free"));
  if (parser.v3 == nullptr || parser.v3_free == nullptr || parser.v3_sync_free == nullptr) {
    std::fprintf(stderr, "the parser lacks an entry point\n");
    return 1;
  }
  ENGINE_INFO engine{};
  std::snprintf(engine.szSpeaker, sizeof engine.szSpeaker, "bench");
  engine.nCodePage = 1252;

  std::printf("%8s %12s %12s %8s\n", "strays", "stray ms", "escaped ms", "ratio");
  int failures = 0;
  for (const int strays : {5000, 10000, 20000, 40000, 160000}) {
    std::string stray_text;
    std::string escaped_text = "<speak>";
    for (int i = 0; i < strays; ++i) {
      stray_text += i % 2 == 0 ? "a< " : "b& ";
      escaped_text += i % 2 == 0 ? "a&lt; " : "b&amp; ";
    }
    escaped_text += "</speak>";
    const double stray_ms = BestParseMs(parser, stray_text, &engine);
    const double escaped_ms = BestParseMs(parser, escaped_text, &engine);
    if (stray_ms < 0 || escaped_ms < 0) {
      std::fprintf(stderr, "a parse of %d strays failed\n", strays);
      ++failures;
      continue;
    }
    std::printf("%8d %12.1f %12.1f %8.2f\n", strays, stray_ms, escaped_ms, stray_ms / std::max(escaped_ms, 0.001));
  }
  failures += LengthTable(parser, &engine);
  dlclose(library);
  return failures == 0 ? 0 : 1;
}

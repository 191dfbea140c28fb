// Parsing plain text sent with the SSML flag in which every third byte is
// a stray "<" or "&" (each escaped by the parser, one offset edit each),
// against the same words already escaped inside <speak> (no edits), in the
// same run, through the parser module as the SDK loads it. Both parses
// map every text event back to the caller's text, so the ratio stray /
// escaped shows what the edits cost: about 1 while a lookup is
// logarithmic, and growing with the count (seconds at 40,000) when every
// lookup walks the edits from the first.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  dlclose(library);
  return failures == 0 ? 0 : 1;
}

// Rewriting 1 MB of text with a 200-rule lexicon file, on the first request
// (read, parse, compile and JIT-study, then rewrite) and on a cached one
// (the file's stamp checked, then rewrite), against a plain loop of
// pcre_exec finding every match of the same compiled rules over the same
// text, in the same run. The rewrite copies the text and its source ranges
// once per rule that matches, so a cached request should stay within a
// small factor of the bare matching (ratio cached / pcre_exec of about 2 or
// below); the first request adds the compile, which 1 MB of text dwarfs
// but which is most of the cost of a one-sentence request.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lexicon/nxlex_cache.h"
#include "lexicon/nxlex_rewrite_text.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRules = 200;
constexpr std::size_t kTextBytes = 1 << 20;
constexpr int kRounds = 7;

std::string MakeRules() {
  std::string rules = "# bench lexicon\n";
  for (int i = 0; i < kRules; ++i) {
    const char kind = i % 3 == 0 ? 'A' : 'a';
    if (i % 20 == 0) {
      rules += std::string(1, kind) + std::to_string(i % 9) + "\t(\\d+)-(\\d+)x" + std::to_string(i) +
               "\t\\2 to \\1\n";
    } else {
      rules += std::string(1, kind) + std::to_string(i % 9) + "\t\\bterm" + std::to_string(i) + "\\b\tphrase " +
               std::to_string(i) + "\n";
    }
  }
  return rules;
}

std::string MakeText() {
  std::string text;
  for (int i = 0; text.size() < kTextBytes; ++i) {
    text += "The term" + std::to_string((i * 37) % 400) + " and TERM" + std::to_string((i * 11) % 250) +
            " met 12-34x" + std::to_string((i % 10) * 20) + " <nxml_mark name=\"term" + std::to_string(i % 200) +
            "\"/>near plain words. ";
  }
  text.resize(kTextBytes);
  const std::size_t cut = text.rfind(' ');
  text.resize(cut);  // whole words and no cut tag
  const std::size_t open = text.rfind('<');
  if (open != std::string::npos && text.find('>', open) == std::string::npos) text.resize(open);
  return text;
}

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

template <typename Body>
double Median(Body&& body) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    body();
    times.push_back(Seconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int Rewrite(const char* path, const std::string& text) {
  const NxlexLoad load = nxlex_load_file(path);
  if (load.rules == nullptr) return -1;
  NXLEX_REWRITE* record = nullptr;
  int failed = 0;
  const int replaced = nxlex_rewrite_text(*load.rules, text.data(), static_cast<int>(text.size()), &record, &failed);
  nxlex_rewrite_free(record);
  return replaced;
}

long MatchAll(const NxlexRuleSet& rules, const std::string& text) {
  long matches = 0;
  const int length = static_cast<int>(text.size());
  for (const NxlexRule& rule : rules) {
    int ovector[30];
    for (int offset = 0; offset <= length;) {
      const int found = pcre_exec(rule.code.get(), rule.extra.get(), text.data(), length, offset,
                                  PCRE_NO_UTF8_CHECK, ovector, 30);
      if (found < 0) break;
      ++matches;
      offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
  }
  return matches;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "lorvane-bench-lexicon";
  fs::create_directories(folder);
  const fs::path path = folder / "bench.lex";
  std::ofstream(path, std::ios::binary) << MakeRules();
  // An old stamp is trusted without reading the file again.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string text = MakeText();

  int replaced = 0;
  const double first = Median([&] {
    nxlex_cache_clear();
    replaced = Rewrite(path.c_str(), text);
  });
  const double cached = Median([&] { replaced = Rewrite(path.c_str(), text); });
  // A typical request is a sentence: there the compile is what the cache saves.
  const std::string sentence = text.substr(0, text.find("words. ") + 6);
  const double first_short = Median([&] {
    nxlex_cache_clear();
    Rewrite(path.c_str(), sentence);
  });
  const double cached_short = Median([&] { Rewrite(path.c_str(), sentence); });
  const NxlexLoad load = nxlex_load_file(path.c_str());
  long matches = 0;
  const double peer = Median([&] { matches = MatchAll(*load.rules, text); });
  fs::remove_all(folder);

  int jit = 0;
  pcre_config(PCRE_CONFIG_JIT, &jit);
  std::printf("lexicon: %d rules over %zu bytes, JIT %s; %d replacements, %ld matches\n", load.nResult,
              text.size(), jit ? "on" : "off", replaced, matches);
  std::printf("first request   %8.2f ms\n", first * 1e3);
  std::printf("cached request  %8.2f ms\n", cached * 1e3);
  std::printf("pcre_exec loop  %8.2f ms\n", peer * 1e3);
  std::printf("ratio first / pcre_exec  = %.2f\n", first / peer);
  std::printf("ratio cached / pcre_exec = %.2f\n", cached / peer);
  std::printf("ratio first / cached     = %.2f\n", first / cached);
  std::printf("one sentence (%zu bytes): first %.3f ms, cached %.3f ms, ratio first / cached = %.1f\n",
              sentence.size(), first_short * 1e3, cached_short * 1e3, first_short / cached_short);
  return replaced > 0 && matches > 0 ? 0 : 1;
}

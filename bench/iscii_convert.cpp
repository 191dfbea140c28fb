// UTF-8 to ISCII and back through the Bengali charset library, in MB/s of
// input, beside glibc iconv's UTF-8 to CP1252 over a Latin text of the same
// byte length in the same run. Both sides convert the whole text per call
// into a buffer sized once. Aim: the ISCII rates at least half of iconv's.

#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "lorvane_test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTextBytes = 4 << 20;
constexpr int kRounds = 9;

// Bengali prose with spaces and punctuation: three UTF-8 bytes per letter.
// It ends in a full stop, not the danda, which the page writes as 0xFB but
// does not read back, and it writes ya with the nukta as the one letter
// U+09DF, which is what the page reads back: so the round trip is exact.
std::string BengaliText() {
  const std::string sentence = "আমি বাংলায় গান গাই, আমার দেশের মাটির গন্ধে ভরে থাকে প্রাণ. ";
  std::string text;
  while (text.size() + sentence.size() <= kTextBytes) text += sentence;
  return text;
}

// French prose of the same length: mostly ASCII, some two-byte letters.
std::string LatinText(std::size_t bytes) {
  const std::string sentence = "Le cœur a ses raisons que la raison ne connaît point; été, ça, déjà vu. ";
  std::string text;
  while (text.size() + sentence.size() <= bytes) text += sentence;
  while (text.size() < bytes) text += ' ';
  return text;
}

template <typename Body>
double MedianSeconds(Body&& body) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double MegabytesPerSecond(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

template <typename Function>
Function Bind(void* library, const char* name) {
  auto* function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) std::fprintf(stderr, "missing %s\n", name);
  return function;
}

}  // namespace

int main() {
  const std::string path = std::string(LORVANE_CHARSET_DIR) + "/charset57003.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  const auto toIscii = Bind<CHARSET_UTF8TOMCS_FUNC>(library, "cp57003_utf8tomcs");
  const auto toIsciiSync = Bind<CHARSET_UTF8TOMCS4SYNC_FUNC>(library, "cp57003_utf8tomcs4sync");
  const auto fromIscii = Bind<CHARSET_MCSTOMCS_FUNC>(library, "cp57003_mcstomcs");
  if (toIscii == nullptr || toIsciiSync == nullptr || fromIscii == nullptr) return 1;

  const std::string bengali = BengaliText();
  const int length = static_cast<int>(bengali.size());
  std::vector<char> iscii(CHARSET_MCS_ROOM_FROM_UTF8(bengali.size()));
  std::vector<int> offsets(iscii.size());
  int isciiLength = 0;
  const double forward = MedianSeconds([&] { isciiLength = toIscii(0, bengali.data(), length, iscii.data()); });
  const double forwardSync = MedianSeconds(
      [&] { isciiLength = toIsciiSync(0, bengali.data(), length, iscii.data(), offsets.data()); });
  std::vector<char> back(CHARSET_MCS_ROOM_FROM_MCS(static_cast<std::size_t>(isciiLength)));
  int backLength = 0;
  const double backward = MedianSeconds(
      [&] { backLength = fromIscii(0, CHARSET_TARGET_UTF8, iscii.data(), isciiLength, back.data()); });
  const bool roundTrip = std::string(back.data(), static_cast<std::size_t>(backLength)) == bengali;

  const std::string latin = LatinText(bengali.size());
  std::vector<char> cp1252(latin.size() + 1);
  iconv_t descriptor = iconv_open("CP1252", "UTF-8");
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv has no CP1252\n");
    return 1;
  }
  const double peer = MedianSeconds([&] {
    char* in = const_cast<char*>(latin.data());
    std::size_t inLeft = latin.size();
    char* out = cp1252.data();
    std::size_t outLeft = cp1252.size();
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    iconv(descriptor, &in, &inLeft, &out, &outLeft);
  });
  iconv_close(descriptor);

  const double peerRate = MegabytesPerSecond(latin.size(), peer);
  const double forwardRate = MegabytesPerSecond(bengali.size(), forward);
  const double forwardSyncRate = MegabytesPerSecond(bengali.size(), forwardSync);
  const double backwardRate = MegabytesPerSecond(static_cast<std::size_t>(isciiLength), backward);
  std::printf("iscii: %zu bytes of Bengali UTF-8 -> %d bytes of ISCII -> %d bytes of UTF-8 (round trip %s)\n",
              bengali.size(), isciiLength, backLength, roundTrip ? "exact" : "DIFFERS");
  std::printf("UTF-8 -> ISCII                 %8.1f MB/s\n", forwardRate);
  std::printf("UTF-8 -> ISCII with offsets    %8.1f MB/s\n", forwardSyncRate);
  std::printf("ISCII -> UTF-8                 %8.1f MB/s (of ISCII input)\n", backwardRate);
  std::printf("iconv UTF-8 -> CP1252          %8.1f MB/s\n", peerRate);
  std::printf("ratio UTF-8 -> ISCII / iconv = %.2f (aim >= 0.5)\n", forwardRate / peerRate);
  std::printf("ratio with offsets / iconv   = %.2f (aim >= 0.5)\n", forwardSyncRate / peerRate);
  std::printf("ratio ISCII -> UTF-8 / iconv = %.2f (aim >= 0.5)\n", backwardRate / peerRate);
  return roundTrip ? 0 : 1;
}

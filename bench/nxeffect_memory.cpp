// Resident memory of the effect library's handles: the 1024 static contexts
// cost address space, and a handle pays for its context's pages, its delay
// lines and (for the G.711 encodings) one 64 KiB table only once opened.
// Figures come from /proc/self/statm, before and after each step, with a
// 1 MiB heap block touched and freed as the peer that calibrates them.
//
// Also the buffer call's own cost on a block that preset 0 leaves unchanged,
// against a bare memcpy of the same block: what decoding, the handle checks
// and encoding add around the effect algorithms.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "effect_exports.h"

namespace {

long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Report(const char* step, long before, long after) { std::printf("%-44s %+8ld KiB\n", step, after - before); }

void MeasureOpen(const char* step, int32_t preset, int32_t encoding) {
  const long before = ResidentKiB();
  VEAPI_HANDLE* handle = VEAPI_OPEN(preset, 16000.0f, encoding);
  Report(step, before, ResidentKiB());
  VEAPI_CLOSE(handle);
}

double NanosecondsPer(int rounds, const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(elapsed).count() / rounds;
}

void MeasureBufferCall(int32_t encoding, const char* name, std::size_t bytes) {
  VEAPI_HANDLE* handle = VEAPI_OPEN(0, 16000.0f, encoding);
  std::vector<unsigned char> input(bytes, 0x55);
  std::vector<unsigned char> copy(bytes);
  int32_t length = 0;
  constexpr int kRounds = 20000;
  const double call = NanosecondsPer(kRounds, [&] { VEAPI_BUFFER(handle, input.data(), int32_t(bytes), &length); });
  const double peer = NanosecondsPer(kRounds, [&] {
    std::memcpy(copy.data(), input.data(), bytes);
    asm volatile("" : : "r"(copy.data()) : "memory");
  });
  std::printf("buffer call, preset 0, %-6s %5zu bytes: %8.0f ns  (memcpy %5.0f ns, ratio %.1f)\n", name, bytes, call,
              peer, call / peer);
  VEAPI_CLOSE(handle);
}

}  // namespace

int main() {
  std::printf("address space of the static contexts is taken at load; resident cost per step:\n");
  {
    const long before = ResidentKiB();
    std::vector<unsigned char> peer(1 << 20);
    std::memset(peer.data(), 1, peer.size());
    Report("peer: a 1 MiB heap block, touched", before, ResidentKiB());
  }
  long before = ResidentKiB();
  VEAPI_INIT();
  Report("VEAPI_INIT", before, ResidentKiB());

  MeasureOpen("first open, 16-bit PCM (context + delay lines)", 0, VEAPI_ENCODING_PCM16);
  MeasureOpen("open again, same handle", 0, VEAPI_ENCODING_PCM16);
  MeasureOpen("open, mu-law (adds its 64 KiB table)", 0, VEAPI_ENCODING_MULAW);

  VEAPI_HANDLE* handle = VEAPI_OPEN(3, 16000.0f, VEAPI_ENCODING_PCM16);
  std::vector<int16_t> block(1600, 1000);
  int32_t length = 0;
  before = ResidentKiB();
  for (int i = 0; i < 100; ++i) VEAPI_BUFFER(handle, block.data(), 3200, &length);
  Report("100 blocks of 1600 samples, feedback echo", before, ResidentKiB());
  before = ResidentKiB();
  VEAPI_CLOSE(handle);
  Report("close", before, ResidentKiB());

  MeasureBufferCall(VEAPI_ENCODING_PCM16, "pcm16", 3200);
  MeasureBufferCall(VEAPI_ENCODING_MULAW, "mu-law", 1600);
  MeasureBufferCall(VEAPI_ENCODING_ADPCM, "adpcm", 800);
  VEAPI_EXIT();
  return 0;
}

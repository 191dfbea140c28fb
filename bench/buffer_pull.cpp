// The pull API against buffer events on the espeak voice, in one run:
// - audio seconds per CPU second of a paragraph pulled block by block with
//   NXAPI_GetBuffer_Sync against the same paragraph pushed through
//   AUDIO_EVENT_AUDIO_BUFFER events, both on this thread with 4410-byte
//   blocks;
// - the first pulled block of a sentence (NXAPI_BufferOpen included)
//   against the engine module's own first frame of it.
// Each figure is the median of several rounds; the ratios are the point.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "espeak_bench.h"
#include "espeak_host_testing.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace {

using espeak_bench::CpuSeconds;
using espeak_bench::Median;
using espeak_bench::MsSince;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWorkerPatienceMs = 10000;
constexpr double kRate = 22050.0;
constexpr int kRounds = 7;
constexpr int kBlockBytes = 4410;

const char kSentence[] = "The quick brown fox jumps over the lazy dog near the river bank. ";


struct Throughput {
  double audio_seconds = 0;
  double cpu_seconds = 0;
  double Ratio() const { return audio_seconds / cpu_seconds; }
};

double g_pushed_bytes = 0;
void CountPushed(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER && param->nBufferSize > 0) g_pushed_bytes += param->nBufferSize;
}

// Buffer events: the request's steps run on this thread, each block
// handed to the event callback.
Throughput Push(VOICE_INFO* handle, const std::string& text) {
  g_pushed_bytes = 0;
  NXAPI_SetOutputBufferEx(handle, 0, kBlockBytes);
  const double cpu = CpuSeconds();
  if (NXAPI_ReadySynthesize(handle, text.c_str(), -1, NXAPI_TEXT_UTF8, kBlockBytes) == 0 &&
      InitSynthesize(&g_NXAPIDll, handle, NXAPI_TEXT_UTF8) == 0) {
    while (Synthesize(nullptr, &g_NXAPIDll, handle) >= 0) {
    }
  }
  CloseSynthesize(&g_NXAPIDll, handle, -1);
  return {g_pushed_bytes / 2 / kRate, CpuSeconds() - cpu};
}

// The pull API with its sync information, block by block.
Throughput Pull(VOICE_INFO* handle, const std::string& text) {
  double bytes = 0;
  NXAPI_SetOutputBuffer(handle, 0);
  const double cpu = CpuSeconds();
  if (NXAPI_BufferOpen(handle, text.c_str(), -1, NXAPI_TEXT_UTF8, kBlockBytes) == 0) {
    for (;;) {
      void* block = nullptr;
      SYNC_HISTORY* history = nullptr;
      const int n = NXAPI_GetBuffer_Sync(handle, &block, &history);
      if (n <= 0) break;
      bytes += n;
      NXAPI_FreeBuffer(block);
      NXAPI_GetMarkCount(handle);
    }
    NXAPI_BufferClose(handle);
  }
  return {bytes / 2 / kRate, CpuSeconds() - cpu};
}

// From NXAPI_BufferOpen to the first block in hand; the rest is dropped.
double FirstPulledBlockMs(VOICE_INFO* handle) {
  NXAPI_SetOutputBuffer(handle, 0);
  const Clock::time_point start = Clock::now();
  double ms = -1;
  if (NXAPI_BufferOpen(handle, kSentence, -1, NXAPI_TEXT_UTF8, -1) == 0) {
    void* block = nullptr;
    SYNC_HISTORY* history = nullptr;
    if (NXAPI_GetBuffer_Sync(handle, &block, &history) > 0) ms = MsSince(start);
    NXAPI_FreeBuffer(block);
    NXAPI_BufferClose(handle);
  }
  return ms;
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / "lorvane-bench-buffer-pull";
  VOICE_INFO* handle = espeak_bench::OpenEspeakHandle(work);
  if (handle == nullptr) return 1;
  NXAPI_SetEvent(handle, CountPushed, AUDIO_EVENT_AUDIO_BUFFER);

  std::string paragraph;
  for (int i = 0; i < 20; ++i) paragraph += kSentence;
  Push(handle, kSentence);  // loads the engine and warms espeak-ng
  std::vector<double> push, pull, ratio;
  for (int round = 0; round < kRounds; ++round) {
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    const Throughput pushed = Push(handle, paragraph);
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    const Throughput pulled = Pull(handle, paragraph);
    push.push_back(pushed.Ratio());
    pull.push_back(pulled.Ratio());
    ratio.push_back(pulled.Ratio() / pushed.Ratio());
  }
  std::printf("20 sentences (%zu bytes), %d-byte blocks, median of %d\n", paragraph.size(), kBlockBytes, kRounds);
  std::printf("buffer events (push)     %8.1f audio s per CPU s\n", Median(push));
  std::printf("NXAPI_GetBuffer_Sync     %8.1f audio s per CPU s\n", Median(pull));
  std::printf("pull throughput / push %.3f (aim >= 0.95)\n", Median(ratio));

  espeak_bench::EspeakModule module;
  if (!module.Load()) return 1;
  std::vector<double> pulled_first, engine_first, gap;
  for (int round = 0; round < kRounds * 3; ++round) {
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    const double pulled = FirstPulledBlockMs(handle);
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    const double engine_ms = module.FirstFrameMs(kSentence);
    pulled_first.push_back(pulled);
    engine_first.push_back(engine_ms);
    gap.push_back(pulled - engine_ms);
  }
  nxespeak_worker_await_idle(kWorkerPatienceMs);
  std::printf(
      "one sentence, median of %d: first pulled block %.3f ms, engine's first frame %.3f ms, "
      "gap %.3f ms (aim <= 0.5)\n",
      kRounds * 3, Median(pulled_first), Median(engine_first), Median(gap));
  NXAPI_ReleaseHandle(handle);
  NXAPI_Exit();
  fs::remove_all(work);
  return 0;
}

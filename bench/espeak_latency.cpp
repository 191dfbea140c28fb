// The espeak voice side by side with espeak-ng called directly, in one run:
// - time to the first audio and audio seconds per CPU second, for espeak-ng
//   alone (synchronous mode with a callback) and for the same text through
//   the SDK's buffer output;
// - the engine module's first frame of a 10,000-word text against that of
//   a one-sentence text;
// - the module's share of the first audio: its first frame of one sentence
//   against espeak-ng alone delivering its first samples and its first
//   frame's worth of samples (ESPEAK_FRAME_SAMPLES).
// Each figure is the median of several rounds; the ratios are the point.

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nx_engine.h"
#include "espeak_bench.h"
#include "espeak_engine.h"
#include "espeak_host_testing.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace {

using espeak_bench::CpuSeconds;
using espeak_bench::Median;
using espeak_bench::MsSince;

// After a stop, libnxespeak's worker may still be inside espeak-ng for one
// block; espeak-ng is not called directly before it is out.
constexpr int32_t kWorkerPatienceMs = 10000;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kRate = 22050.0;
constexpr int kRounds = 7;


const char kSentence[] = "The quick brown fox jumps over the lazy dog near the river bank. ";

std::string Paragraph(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) text += kSentence;
  return text;
}

// What one run measured.
struct Run {
  double first_audio_ms = -1;
  double first_frame_ms = -1;  // a frame's worth of samples
  double audio_seconds = 0;
  double cpu_seconds = 0;
};

// espeak-ng alone: synchronous mode, a callback that takes the samples.
struct DirectState {
  Clock::time_point start;
  Run* run;
};
DirectState* g_direct = nullptr;

int DirectCallback(short* samples, int count, espeak_EVENT*) {
  if (samples != nullptr && count > 0) {
    if (g_direct->run->first_audio_ms < 0) g_direct->run->first_audio_ms = MsSince(g_direct->start);
    g_direct->run->audio_seconds += count / kRate;
    if (g_direct->run->first_frame_ms < 0 && g_direct->run->audio_seconds * kRate >= ESPEAK_FRAME_SAMPLES) {
      g_direct->run->first_frame_ms = MsSince(g_direct->start);
    }
  }
  return 0;
}

Run DirectRun(const std::string& text) {
  Run run;
  DirectState state{Clock::now(), &run};
  g_direct = &state;
  espeak_SetSynthCallback(DirectCallback);
  espeak_SetVoiceByName("en-us");
  const double cpu = CpuSeconds();
  state.start = Clock::now();
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
  run.cpu_seconds = CpuSeconds() - cpu;
  return run;
}

// The SDK: a buffer-output request pulled on this thread.
struct SdkState {
  Clock::time_point start;
  Run* run;
};
SdkState* g_sdk = nullptr;

void SdkEvent(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id != AUDIO_EVENT_AUDIO_BUFFER || param->nBufferSize <= 0) return;
  if (g_sdk->run->first_audio_ms < 0) g_sdk->run->first_audio_ms = MsSince(g_sdk->start);
  g_sdk->run->audio_seconds += param->nBufferSize / 2.0 / kRate;
}

Run SdkRun(VOICE_INFO* handle, const std::string& text) {
  Run run;
  SdkState state{Clock::now(), &run};
  g_sdk = &state;
  const double cpu = CpuSeconds();
  state.start = Clock::now();
  if (NXAPI_ReadySynthesize(handle, text.c_str(), -1, NXAPI_TEXT_UTF8, 4410) == 0 &&
      InitSynthesize(&g_NXAPIDll, handle, NXAPI_TEXT_UTF8) == 0) {
    while (Synthesize(nullptr, &g_NXAPIDll, handle) >= 0) {
    }
  }
  CloseSynthesize(&g_NXAPIDll, handle, -1);
  run.cpu_seconds = CpuSeconds() - cpu;
  return run;
}

void PrintRow(const char* name, const std::vector<Run>& runs) {
  std::vector<double> first, throughput;
  for (const Run& run : runs) {
    first.push_back(run.first_audio_ms);
    throughput.push_back(run.audio_seconds / run.cpu_seconds);
  }
  std::printf("%-28s first audio %8.2f ms   %8.1f audio s per CPU s\n", name, Median(first), Median(throughput));
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / "lorvane-bench-espeak";
  VOICE_INFO* handle = espeak_bench::OpenEspeakHandle(work);
  if (handle == nullptr || NXAPI_SetOutputBufferEx(handle, 0, 4410) != 0) return 1;
  NXAPI_SetEvent(handle, SdkEvent, AUDIO_EVENT_AUDIO_BUFFER);

  // The SDK's first request initializes espeak-ng (through libnxespeak.so);
  // the direct runs then use the same, initialized library.
  SdkRun(handle, kSentence);
  const std::string text = Paragraph(20);
  std::vector<Run> direct, sdk;
  for (int round = 0; round < kRounds; ++round) {
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    direct.push_back(DirectRun(text));
    sdk.push_back(SdkRun(handle, text));
  }
  std::printf("20 sentences (%zu bytes), median of %d\n", text.size(), kRounds);
  PrintRow("espeak-ng alone", direct);
  PrintRow("SDK buffer output", sdk);
  std::vector<double> first_gap, ratio;
  for (int i = 0; i < kRounds; ++i) {
    first_gap.push_back(sdk[i].first_audio_ms - direct[i].first_audio_ms);
    ratio.push_back((sdk[i].audio_seconds / sdk[i].cpu_seconds) / (direct[i].audio_seconds / direct[i].cpu_seconds));
  }
  std::printf("SDK overhead on the first audio %.2f ms (aim <= 15), throughput ratio %.3f (aim >= 0.9)\n",
              Median(first_gap), Median(ratio));

  espeak_bench::EspeakModule espeak_module;
  if (!espeak_module.Load()) return 1;
  std::string long_text;
  for (int i = 0; i < 10000 / 13 + 1; ++i) long_text += kSentence;
  std::vector<double> short_first, long_first;
  for (int round = 0; round < kRounds; ++round) {
    short_first.push_back(espeak_module.FirstFrameMs(kSentence));
    long_first.push_back(espeak_module.FirstFrameMs(long_text));
  }
  std::printf("module first frame: one sentence %.2f ms, 10,000 words %.2f ms, ratio %.2f (aim <= 2)\n",
              Median(short_first), Median(long_first), Median(long_first) / Median(short_first));

  std::vector<double> alone_first, alone_frame, module_first, share;
  for (int round = 0; round < kRounds * 3; ++round) {
    nxespeak_worker_await_idle(kWorkerPatienceMs);
    const Run alone = DirectRun(kSentence);
    const double module = espeak_module.FirstFrameMs(kSentence);
    alone_first.push_back(alone.first_audio_ms);
    alone_frame.push_back(alone.first_frame_ms);
    module_first.push_back(module);
    share.push_back(module - alone.first_frame_ms);
  }
  nxespeak_worker_await_idle(kWorkerPatienceMs);
  std::printf(
      "one sentence, median of %d: espeak-ng alone first samples %.3f ms, first frame's worth %.3f ms; "
      "module first frame %.3f ms; module's share %.3f ms (aim <= 0.5)\n",
      kRounds * 3, Median(alone_first), Median(alone_frame), Median(module_first), Median(share));
  NXAPI_ReleaseHandle(handle);
  NXAPI_Exit();
  fs::remove_all(work);
  return 0;
}

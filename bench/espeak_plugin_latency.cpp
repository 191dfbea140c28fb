// The latency a screen-reader user hears, on the espeak voice of the
// build's stage, each figure against a peer measured in the same run:
//
//   first audio     one sentence: espeak-ng alone (espeak_Synth until its
//                   callback first gets samples), the SDK
//                   (NXAPI_SynthesizeAsync with buffer output, until the
//                   first AUDIO_EVENT_AUDIO_BUFFER) and the plug-in (Speak
//                   until a mark at the very start of the text, raised when
//                   its block starts to sound on the paced null device)
//   stop returns    Stop while that sentence plays: the plug-in's Stop, and
//                   NXAPI_Stop on an SDK handle with device output
//   speak returns   the plug-in's Speak against a bare hand-off of the same
//                   text to a waiting thread through a condition variable
//   throughput      a paragraph to its end: espeak-ng alone against the
//                   SDK's buffer output; and ten paragraphs as one text,
//                   where the start and the end of a request (the first
//                   audio rows) weigh a tenth as much. Both rows also
//                   compare the fastest round of each: on a shared virtual
//                   machine espeak-ng's own speed wanders by a third from one
//                   run to the next, and the wandering only ever adds time,
//                   so the fastest run is the closest to the cost of the
//                   work itself
//
// The requests take turns and never overlap (espeak-ng is one instance per
// process): each is stopped once its first audio has been reported, or
// runs to its end, and that end is awaited before the next starts. Medians
// over the rounds; each ratio is the median of the rounds' ratios.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "espeak_host_testing.h"
#include "lorvane_test_paths.h"
#include "plugin_exports.h"
#include "request_signals.h"
#include "scoped_env.h"

namespace {

// After a stop, libnxespeak's worker may still be inside espeak-ng for one
// block; espeak-ng is not called directly before it is out.
constexpr int32_t kWorkerPatienceMs = 10000;

using bench::Clock;
using bench::MsBetween;

constexpr int kRounds = 15;
constexpr int kBlockBytes = 4410;
const char kSentence[] = "The quick brown fox jumps over the lazy dog near the river bank.";
const char kParagraph[] =
    "The quick brown fox jumps over the lazy dog near the river bank. It was a bright cold day in April, "
    "and the clocks were striking thirteen. Screen readers speak every key a person presses, so the first "
    "sound matters more than anything else. A long paragraph still has to flow without a gap between its "
    "sentences. This is the last sentence of the paragraph.";

bench::RequestSignals g_plugin;
bench::RequestSignals g_sdk_buffer;
bench::RequestSignals g_sdk_device;

void OnIndex(int index) {
  if (index == 1) g_plugin.First();
  if (index == -1) g_plugin.End();
}

void OnBufferEvent(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER && param->nBufferSize > 0) g_sdk_buffer.First();
  if (id == AUDIO_EVENT_READY_PLAY) g_sdk_buffer.End();
}

void OnDeviceEvent(VOICE_INFO*, int id, EVENT_PARAM*) {
  if (id == AUDIO_EVENT_TTS_MARK) g_sdk_device.First();
  if (id == AUDIO_EVENT_READY_PLAY) g_sdk_device.End();
}

// espeak-ng alone: the first callback with samples.
Clock::time_point g_direct_first;
bool g_direct_seen = false;

int OnDirectSamples(short* samples, int count, espeak_EVENT*) {
  if (samples != nullptr && count > 0 && !g_direct_seen) {
    g_direct_first = Clock::now();
    g_direct_seen = true;
  }
  return 0;
}

// espeak-ng alone on `text`: the time to its first samples and to its end.
struct DirectRun {
  double first_ms = -1.0;
  double whole_ms = -1.0;
};

DirectRun Direct(const char* text) {
  nxespeak_worker_await_idle(kWorkerPatienceMs);
  g_direct_seen = false;
  espeak_SetSynthCallback(OnDirectSamples);
  espeak_SetVoiceByName("en-us");
  const Clock::time_point start = Clock::now();
  espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakENDPAUSE, nullptr,
               nullptr);
  const Clock::time_point end = Clock::now();
  return g_direct_seen ? DirectRun{MsBetween(start, g_direct_first), MsBetween(start, end)} : DirectRun{};
}

// One request reported through `signals`: how long `start` took to return,
// when its first audio came, and how long `stop` took once it had.
struct RequestRun {
  double start_ms = -1.0;
  double first_ms = -1.0;
  double stop_ms = -1.0;
};

RequestRun Run(bench::RequestSignals& signals, const std::function<int()>& start,
               const std::function<void()>& stop) {
  signals.Reset();
  RequestRun run;
  const Clock::time_point started = Clock::now();
  if (start() != 0) return RequestRun{};
  run.start_ms = MsBetween(started, Clock::now());
  Clock::time_point first;
  if (!signals.WaitFirst(&first)) return RequestRun{};
  run.first_ms = MsBetween(started, first);
  const Clock::time_point stopping = Clock::now();
  stop();
  run.stop_ms = MsBetween(stopping, Clock::now());
  return signals.WaitEnd() ? run : RequestRun{};
}

// The peer of Speak's return: a text handed to a thread that waits for it.
class HandOff {
 public:
  HandOff() : consumer_([this] { Consume(); }) {}
  ~HandOff() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    consumer_.join();
  }
  // The caller's side of one hand-off, in ms; returns once the consumer
  // has taken the text, so that rounds do not overlap.
  double Measure(const char* text) {
    const Clock::time_point start = Clock::now();
    {
      std::lock_guard lock(mutex_);
      pending_ = text;
      full_ = true;
    }
    changed_.notify_one();
    const double ms = MsBetween(start, Clock::now());
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_; });
    return ms;
  }

 private:
  void Consume() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return full_ || quit_; });
      if (quit_) return;
      taken_ = std::move(pending_);
      full_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  std::string taken_;
  bool full_ = false;
  bool quit_ = false;
  std::thread consumer_;
};

struct Figures {
  std::vector<double> direct_first, sdk_first, plugin_first;
  std::vector<double> sdk_stop, plugin_stop;
  std::vector<double> plugin_speak, hand_off;
  std::vector<double> direct_whole, sdk_whole;
  std::vector<double> direct_long, sdk_long;

  bool AnyFailed() const {
    for (const auto* row : {&direct_first, &sdk_first, &plugin_first, &sdk_stop, &plugin_stop, &plugin_speak,
                            &direct_whole, &sdk_whole, &direct_long, &sdk_long}) {
      for (double value : *row) {
        if (value < 0) return true;
      }
    }
    return false;
  }
};

// The ratio is the median of each round's ratio: a round's two figures are
// measured moments apart, so a machine that slows down or speeds up over the
// run moves both.
void PrintRow(const char* name, const std::vector<double>& ours, const std::vector<double>& peer,
              const char* peer_name) {
  std::vector<double> ratios;
  for (size_t round = 0; round < ours.size() && round < peer.size(); ++round) {
    if (peer[round] > 0) ratios.push_back(ours[round] / peer[round]);
  }
  std::printf("%-34s %10.3f %10.3f %8.2f   (peer: %s)\n", name, bench::Median(ours), bench::Median(peer),
              ratios.empty() ? 0.0 : bench::Median(ratios), peer_name);
}

// The fastest round of each side, and their ratio.
void PrintFastestRow(const char* name, const std::vector<double>& ours, const std::vector<double>& peer) {
  const double fastest_ours = *std::min_element(ours.begin(), ours.end());
  const double fastest_peer = *std::min_element(peer.begin(), peer.end());
  std::printf("%-34s %10.3f %10.3f %8.2f   (fastest round of each)\n", name, fastest_ours, fastest_peer,
              fastest_peer > 0 ? fastest_ours / fastest_peer : 0.0);
}

using Api = bench::PluginExports;

VOICE_INFO* NewEspeakHandle(const Api& api) {
  VOICE_INFO* handle = api.CreateHandle();
  if (handle == nullptr || api.SetEngineHandle(handle, api.GetEngine("espeak-en", "g22")) != 0) return nullptr;
  return handle;
}
// A buffer-output request run to its end: the time from its start, in ms.
double WholeRequest(const std::function<int()>& start) {
  g_sdk_buffer.Reset();
  const Clock::time_point started = Clock::now();
  Clock::time_point ended;
  const bool whole = start() == 0 && g_sdk_buffer.WaitEnd(&ended);
  return whole ? MsBetween(started, ended) : -1.0;
}

}  // namespace

int main() {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "lorvane-bench-espeak-plugin";
  std::filesystem::create_directories(scratch);
  lorvane::test::SetProcessEnvDefault("LORVANE_AUDIO_DEVICE", "null");
  lorvane::test::SetProcessEnvDefault("LORVANE_REGISTRY_DIR", scratch.string());
  lorvane::test::SetProcessEnvDefault("LORVANE_LOG_DIR", (scratch / "logs").string());
  lorvane::test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");
  const std::string stage = LORVANE_STAGE_DIR;
  const Api api = bench::LoadPluginExports(stage + "/KSN_Lorvane/bin/libKSN_Lorvane.so");
  api.SetCallback(&OnIndex);
  if (api.InitializeDLL(stage.c_str()) != 0) {
    std::fprintf(stderr, "InitializeDLL failed on %s\n", stage.c_str());
    return 1;
  }
  VOICE_INFO* buffer = NewEspeakHandle(api);
  VOICE_INFO* device = NewEspeakHandle(api);
  NXAPI_AUDIO_FORMAT format{1, 16, 22050, -1};
  if (buffer == nullptr || device == nullptr || api.SetOutputBufferEx(buffer, 0, kBlockBytes) != 0 ||
      api.SetEvent(buffer, &OnBufferEvent, AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_READY_PLAY) != 0 ||
      api.SetOutputAudio(device, format) != 0 ||
      api.SetEvent(device, &OnDeviceEvent, AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_READY_PLAY) != 0) {
    std::fprintf(stderr, "the SDK peers could not be set up\n");
    return 1;
  }
  const std::string marked = std::string("<mark name=\"1\"/>") + kSentence;
  auto buffer_request = [&](const char* text) {
    return [&api, buffer, text] {
      api.StopSynthesize(buffer);  // detaches the previous request's finished thread
      return api.SynthesizeAsync(buffer, text, -1, NXAPI_TEXT_UTF8, kBlockBytes);
    };
  };
  std::string long_text;
  for (int paragraph = 0; paragraph < 10; ++paragraph) long_text += std::string(kParagraph) + "\n\n";
  auto nothing = [] {};  // buffer output runs to its end at once
  auto plugin_speak = [&] { return api.Speak(marked.c_str()); };
  auto plugin_stop = [&] { api.Stop(); };
  auto device_speak = [&] { return api.NxSpeak(device, marked.c_str(), -1, NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML); };
  auto device_stop = [&] { api.NxStop(device); };
  // The first plug-in request loads the module and initializes espeak-ng,
  // which the direct runs then share.
  if (Run(g_plugin, plugin_speak, plugin_stop).first_ms < 0) {
    std::fprintf(stderr, "the plug-in reported no mark\n");
    return 1;
  }
  Figures figures;
  HandOff hand_off;
  for (int round = 0; round < kRounds; ++round) {
    figures.direct_first.push_back(Direct(kSentence).first_ms);
    figures.sdk_first.push_back(Run(g_sdk_buffer, buffer_request(kSentence), nothing).first_ms);
    figures.sdk_stop.push_back(Run(g_sdk_device, device_speak, device_stop).stop_ms);
    const RequestRun plugin = Run(g_plugin, plugin_speak, plugin_stop);
    figures.plugin_first.push_back(plugin.first_ms);
    figures.plugin_stop.push_back(plugin.stop_ms);
    figures.plugin_speak.push_back(plugin.start_ms);
    figures.hand_off.push_back(hand_off.Measure(marked.c_str()));
    figures.direct_whole.push_back(Direct(kParagraph).whole_ms);
    figures.sdk_whole.push_back(WholeRequest(buffer_request(kParagraph)));
    figures.direct_long.push_back(Direct(long_text.c_str()).whole_ms);
    figures.sdk_long.push_back(WholeRequest(buffer_request(long_text.c_str())));
  }
  std::printf("espeak-en, paced null device, median of %d rounds (ms)\n", kRounds);
  std::printf("%-34s %10s %10s %8s\n", "", "ours", "peer", "ratio");
  PrintRow("first audio, SDK buffer output", figures.sdk_first, figures.direct_first, "espeak-ng alone");
  PrintRow("first audio, plug-in", figures.plugin_first, figures.direct_first, "espeak-ng alone");
  PrintRow("stop returns, plug-in", figures.plugin_stop, figures.sdk_stop, "NXAPI_Stop, device");
  PrintRow("speak returns, plug-in", figures.plugin_speak, figures.hand_off, "condition-variable hand-off");
  PrintRow("paragraph to its end, SDK buffers", figures.sdk_whole, figures.direct_whole, "espeak-ng alone");
  PrintRow("ten paragraphs, SDK buffers", figures.sdk_long, figures.direct_long, "espeak-ng alone");
  PrintFastestRow("paragraph, fastest rounds", figures.sdk_whole, figures.direct_whole);
  PrintFastestRow("ten paragraphs, fastest rounds", figures.sdk_long, figures.direct_long);
  std::printf("%-34s %10.3f\n", "stop returns, NXAPI_Stop device", bench::Median(figures.sdk_stop));
  std::printf("%-34s %10.3f\n", "espeak-ng alone, first audio", bench::Median(figures.direct_first));
  api.StopSynthesize(buffer);
  api.ReleaseHandle(buffer);
  api.ReleaseHandle(device);
  api.TerminateDLL();
  const bool failed = figures.AnyFailed();
  if (failed) std::fprintf(stderr, "some rounds reported no audio or no end\n");
  return failed ? 1 : 0;
}

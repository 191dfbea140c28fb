// Time to the first audio of one English sentence on the espeak voice of
// the build's stage, three ways in one run:
//
//   espeak-ng alone   espeak_Synth in synchronous mode until its callback
//                     first gets samples
//   SDK buffers       NXAPI_SynthesizeAsync on a voice handle of the same
//                     library with buffer output, until the first
//                     AUDIO_EVENT_AUDIO_BUFFER
//   plug-in           Speak until the host is told of a mark at the very
//                     start of the text; marks are raised when their block
//                     starts to sound on the paced null device
//
// The requests take turns and never overlap (espeak-ng is one instance per
// process): the plug-in's request is stopped once its first audio has been
// reported, and its end awaited, before the next starts. Medians over the rounds;
// the ratios are against espeak-ng alone and against the SDK.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "plugin_exports.h"
#include "lorvane_test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 15;
const char kSentence[] = "The quick brown fox jumps over the lazy dog near the river bank.";

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first audio of a request and its end, from whichever thread reports them.
class Signals {
 public:
  void Reset() {
    std::lock_guard lock(mutex_);
    have_first_ = have_end_ = false;
  }
  void First() {
    std::lock_guard lock(mutex_);
    if (!have_first_) first_ = Clock::now();
    have_first_ = true;
    changed_.notify_all();
  }
  void End() {
    std::lock_guard lock(mutex_);
    have_end_ = true;
    changed_.notify_all();
  }
  // Waits for the first audio and gives its time; false on time-out.
  bool WaitFirst(Clock::time_point* first) {
    std::unique_lock lock(mutex_);
    const bool came = changed_.wait_for(lock, std::chrono::seconds(20), [&] { return have_first_; });
    *first = first_;
    return came;
  }
  bool WaitEnd() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return have_end_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point first_{};
  bool have_first_ = false;
  bool have_end_ = false;
};

Signals g_plugin;
Signals g_sdk;

void OnIndex(int index) {
  if (index == 1) g_plugin.First();
  if (index == -1) g_plugin.End();
}

void OnSdkEvent(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER && param->nBufferSize > 0) g_sdk.First();
  if (id == AUDIO_EVENT_READY_PLAY) g_sdk.End();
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

double DirectFirstAudioMs() {
  g_direct_seen = false;
  espeak_SetSynthCallback(OnDirectSamples);
  espeak_SetVoiceByName("en-us");
  const Clock::time_point start = Clock::now();
  espeak_Synth(kSentence, sizeof(kSentence), 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakENDPAUSE, nullptr,
               nullptr);
  return g_direct_seen ? MsBetween(start, g_direct_first) : -1.0;
}

using Api = bench::PluginExports;

// One request whose first audio `signals` reports, ended by `stop` once
// that has come (the rest of the sentence would only cost playing time);
// -1 when the audio or the end never came.
template <typename Start, typename Stop>
double FirstAudioMs(Signals& signals, Start start, Stop stop) {
  signals.Reset();
  const Clock::time_point started = Clock::now();
  if (start() != 0) return -1.0;
  Clock::time_point first;
  if (!signals.WaitFirst(&first)) return -1.0;
  stop();
  return signals.WaitEnd() ? MsBetween(started, first) : -1.0;
}

void PrintRow(const char* name, double ms, double direct_ms, double sdk_ms) {
  std::printf("%-22s %10.2f %10.2f %10.2f\n", name, ms, ms / direct_ms, ms / sdk_ms);
}

}  // namespace

int main() {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "lorvane-bench-espeak-plugin";
  std::filesystem::create_directories(scratch);
  lorvane::test::SetProcessEnvDefault("LORVANE_AUDIO_DEVICE", "null");
  lorvane::test::SetProcessEnvDefault("LORVANE_REGISTRY_DIR", scratch.string());
  lorvane::test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");
  const std::string stage = LORVANE_STAGE_DIR;
  const Api api = bench::LoadPluginExports(stage + "/KSN_Lorvane/bin/libKSN_Lorvane.so");
  api.SetCallback(&OnIndex);
  if (api.InitializeDLL(stage.c_str()) != 0) {
    std::fprintf(stderr, "InitializeDLL failed on %s\n", stage.c_str());
    return 1;
  }
  VOICE_INFO* handle = api.CreateHandle();
  if (handle == nullptr || api.SetEngineHandle(handle, api.GetEngine("espeak-en", "g22")) != 0 ||
      api.SetOutputBufferEx(handle, 0, 4410) != 0 ||
      api.SetEvent(handle, &OnSdkEvent, AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_READY_PLAY) != 0) {
    std::fprintf(stderr, "the SDK peer could not be set up\n");
    return 1;
  }
  const std::string marked = std::string("<mark name=\"1\"/>") + kSentence;
  auto plugin_speak = [&] { return api.Speak(marked.c_str()); };
  auto plugin_stop = [&] { api.Stop(); };
  auto sdk_speak = [&] {
    api.StopSynthesize(handle);  // detaches the previous request's finished thread
    return api.SynthesizeAsync(handle, kSentence, -1, NXAPI_TEXT_UTF8, 4410);
  };
  auto sdk_stop = [] {};  // buffer output runs to its end at once
  // The first plug-in request loads the module and initializes espeak-ng,
  // which the direct runs then share.
  if (FirstAudioMs(g_plugin, plugin_speak, plugin_stop) < 0) {
    std::fprintf(stderr, "the plug-in reported no mark\n");
    return 1;
  }
  std::vector<double> direct, sdk, plugin;
  for (int round = 0; round < kRounds; ++round) {
    direct.push_back(DirectFirstAudioMs());
    sdk.push_back(FirstAudioMs(g_sdk, sdk_speak, sdk_stop));
    plugin.push_back(FirstAudioMs(g_plugin, plugin_speak, plugin_stop));
  }
  const bool failed = std::any_of(direct.begin(), direct.end(), [](double v) { return v < 0; }) ||
                      std::any_of(sdk.begin(), sdk.end(), [](double v) { return v < 0; }) ||
                      std::any_of(plugin.begin(), plugin.end(), [](double v) { return v < 0; });
  std::printf("first audio of one sentence, espeak-en, paced null device, median of %d\n", kRounds);
  std::printf("%-22s %10s %10s %10s\n", "", "ms", "/ direct", "/ SDK");
  const double direct_ms = bench::Median(direct);
  const double sdk_ms = bench::Median(sdk);
  PrintRow("espeak-ng alone", direct_ms, direct_ms, sdk_ms);
  PrintRow("SDK buffer output", sdk_ms, direct_ms, sdk_ms);
  PrintRow("plug-in, paced device", bench::Median(plugin), direct_ms, sdk_ms);
  api.StopSynthesize(handle);
  api.ReleaseHandle(handle);
  api.TerminateDLL();
  if (failed) std::fprintf(stderr, "some rounds reported no audio\n");
  return failed ? 1 : 0;
}

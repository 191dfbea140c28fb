// The speech core's own cost, measured through the plug-in's exports next to
// the same figure on the SDK of the same library, in one run, with the tone
// voice on the paced null device:
//
//   speak returns   Speak (it only queues) against NXAPI_Speak (which
//                   prepares the request and starts its thread)
//   first audio     Speak until a mark at the very start of the text is
//                   reported (marks are raised when their block starts to
//                   sound); the peer sees the same mark in its event callback
//   stop            Stop until it returns (speech is silenced then), and
//                   until the end of the request is reported (-1 against
//                   AUDIO_EVENT_READY_PLAY)
//
// Medians over the rounds; the ratio is plug-in / SDK.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "plugin_exports.h"
#include "request_signals.h"
#include "lorvane_test_paths.h"

namespace {

using bench::Clock;
constexpr int kRounds = 25;
const char kStartMark[] = "<mark name=\"1\"/> alpha bravo charlie delta echo foxtrot golf hotel india";

bench::RequestSignals g_plugin_signals;
bench::RequestSignals g_sdk_signals;

void OnIndex(int index) {
  if (index == 1) g_plugin_signals.First();
  if (index == -1) g_plugin_signals.End();
}

void OnSdkEvent(VOICE_INFO*, int id, EVENT_PARAM*) {
  if (id == AUDIO_EVENT_TTS_MARK) g_sdk_signals.First();
  if (id == AUDIO_EVENT_READY_PLAY) g_sdk_signals.End();
}

using Api = bench::PluginExports;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
  std::vector<double> speak_return, first_audio, stop_return, stop_to_end;
};

// One request: speak, wait for the first mark, stop, wait for the end.
void Measure(const std::function<int()>& speak, const std::function<int()>& stop, bench::RequestSignals& signals,
             Figures* figures) {
  signals.Reset();
  const auto started = Clock::now();
  speak();
  figures->speak_return.push_back(Micros(Clock::now() - started));
  Clock::time_point first_mark;
  if (!signals.WaitFirst(&first_mark)) {
    std::fprintf(stderr, "no mark arrived\n");
    std::exit(1);
  }
  figures->first_audio.push_back(Micros(first_mark - started));
  const auto stopping = Clock::now();
  stop();
  figures->stop_return.push_back(Micros(Clock::now() - stopping));
  Clock::time_point end;
  if (!signals.WaitEnd(&end)) {
    std::fprintf(stderr, "the request did not end\n");
    std::exit(1);
  }
  figures->stop_to_end.push_back(Micros(end - stopping));
}

void Print(const char* what, const std::vector<double>& plugin, const std::vector<double>& sdk) {
  const double p = bench::Median(plugin);
  const double s = bench::Median(sdk);
  std::printf("%-28s %12.1f %12.1f %8.2f\n", what, p, s, s > 0 ? p / s : 0.0);
}

}  // namespace

int main() {
  // The paced null device, and settings and log of this run's own.
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "lorvane-bench-plugin";
  std::filesystem::create_directories(scratch);
  lorvane::test::SetProcessEnvDefault("LORVANE_AUDIO_DEVICE", "null");
  lorvane::test::SetProcessEnvDefault("LORVANE_REGISTRY_DIR", scratch.string());
  lorvane::test::SetProcessEnvDefault("LORVANE_LOG_DIR", (scratch / "logs").string());
  lorvane::test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");
  const std::string stage = LORVANE_TEST_STAGE_DIR;
  const Api api = bench::LoadPluginExports(stage + "/KSN_Lorvane/bin/libKSN_Lorvane.so");
  api.SetCallback(&OnIndex);
  if (api.InitializeDLL(stage.c_str()) != 0) {
    std::fprintf(stderr, "InitializeDLL failed\n");
    return 1;
  }
  // The peer: a voice handle of its own on the SDK that the plug-in started.
  VOICE_INFO* handle = api.CreateHandle();
  NXAPI_AUDIO_FORMAT format{1, 16, 22050, -1};
  if (handle == nullptr || api.SetEngineHandle(handle, api.GetEngine("tone", "g22")) != 0 ||
      api.SetEvent(handle, &OnSdkEvent, AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_READY_PLAY) != 0 ||
      api.SetOutputAudio(handle, format) != 0) {
    std::fprintf(stderr, "the SDK peer could not be set up\n");
    return 1;
  }
  Figures plugin, sdk;
  for (int round = 0; round < kRounds; ++round) {
    Measure([&] { return api.Speak(kStartMark); }, [&] { return api.Stop(); }, g_plugin_signals, &plugin);
    Measure([&] { return api.NxSpeak(handle, kStartMark, -1, NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML); },
            [&] { return api.NxStop(handle); }, g_sdk_signals, &sdk);
  }
  std::printf("plug-in exports against the SDK, tone voice, paced null device, median of %d (us)\n", kRounds);
  std::printf("%-28s %12s %12s %8s\n", "", "plug-in", "SDK", "ratio");
  Print("speak returns", plugin.speak_return, sdk.speak_return);
  Print("speak to first audio", plugin.first_audio, sdk.first_audio);
  Print("stop returns (silence)", plugin.stop_return, sdk.stop_return);
  Print("stop to end reported", plugin.stop_to_end, sdk.stop_to_end);
  api.ReleaseHandle(handle);
  api.TerminateDLL();
  return 0;
}

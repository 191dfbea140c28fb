#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "speak.h"
#include "voice_handle.h"

namespace say {

namespace {

constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr int kPlayRate = 22050;  // the rate the plug-in plays its voices at

// The end of the request, as the SDK's thread reports it.
struct EndState {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};
EndState g_end;
std::atomic<bool> g_quiet{false};
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

void OnEvent(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_TTS_MARK && !g_quiet) {
    std::printf("mark %.*s\n", static_cast<int>(strnlen(param->szStrValue, sizeof param->szStrValue)),
                param->szStrValue);
    std::fflush(stdout);
  } else if (id == AUDIO_EVENT_READY_PLAY) {
    std::lock_guard lock(g_end.mutex);
    g_end.ended = true;
    g_end.changed.notify_all();
  }
}

// Waits for the end of the request, or Ctrl-C. A signal handler may not
// notify, so the wait looks at the interrupt flag now and then.
void WaitForEndOrInterrupt() {
  std::unique_lock lock(g_end.mutex);
  while (!g_end.ended && !g_interrupted) g_end.changed.wait_for(lock, std::chrono::milliseconds(50));
}

}  // namespace

int SpeakOnDeviceWithDictionary(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  OwnVoice own;
  ENGINE_INFO* engine = nullptr;
  if (const int opened = OpenVoiceHandle(plugin, options, voice, &own, &engine); opened != kExitOk) return opened;
  VOICE_INFO* handle = own.get();
  if (!DeviceOpens()) {
    std::fprintf(stderr,
                 "lorvane-say: the sound device cannot be opened; use --out FILE, or set "
                 "LORVANE_AUDIO_DEVICE (wav:<path> or null)\n");
    return kExitNoDevice;
  }
  const NXAPI_AUDIO_FORMAT format{1, 16, kPlayRate, -1};
  if (const int code = plugin.SetOutputAudio(handle, format); code != 0)
    return FailStep(plugin, handle, "opening the device", code);
  {
    std::lock_guard lock(g_end.mutex);
    g_end.ended = false;
  }
  g_quiet = options.quiet;
  if (const int code = plugin.SetEvent(handle, &OnEvent, AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_READY_PLAY);
      code != 0) {
    return FailStep(plugin, handle, "listening to the voice", code);
  }
  std::signal(SIGINT, OnInterrupt);
  const int queued = plugin.SpeakOn(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml);
  if (queued == 0) WaitForEndOrInterrupt();
  // Also after the end: the request's thread record goes only with a stop.
  plugin.StopOn(handle);
  std::signal(SIGINT, SIG_DFL);
  if (queued != 0) return FailStep(plugin, handle, "speaking", queued);
  if (g_interrupted) return kExitInterrupted;
  if (!options.quiet) std::printf("done\n");
  return kExitOk;
}

}  // namespace say

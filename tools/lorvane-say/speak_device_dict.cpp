#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "speak.h"
#include "voice_handle.h"

namespace say {

namespace {

constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr int kPlayRate = 22050;  // the rate the plug-in plays its voices at

std::atomic<bool> g_ended{false};
std::atomic<bool> g_quiet{false};
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

void OnEvent(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_TTS_MARK && !g_quiet) {
    std::printf("mark %.*s\n", static_cast<int>(strnlen(param->szStrValue, sizeof param->szStrValue)),
                param->szStrValue);
    std::fflush(stdout);
  } else if (id == AUDIO_EVENT_READY_PLAY) {
    g_ended = true;
  }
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
  g_ended = false;
  g_quiet = options.quiet;
  if (const int code = plugin.SetEvent(handle, &OnEvent, AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_READY_PLAY);
      code != 0) {
    return FailStep(plugin, handle, "listening to the voice", code);
  }
  std::signal(SIGINT, OnInterrupt);
  const int queued = plugin.SpeakOn(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml);
  while (queued == 0 && !g_ended && !g_interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Also after the end: the request's thread record goes only with a stop.
  plugin.StopOn(handle);
  std::signal(SIGINT, SIG_DFL);
  if (queued != 0) return FailStep(plugin, handle, "speaking", queued);
  if (g_interrupted) return kExitInterrupted;
  if (!options.quiet) std::printf("done\n");
  return kExitOk;
}

}  // namespace say

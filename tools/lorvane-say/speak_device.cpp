#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "attribute_scale.h"
#include "platform/wave_out.h"
#include "speak.h"
#include "voice_attributes.h"

namespace say {

namespace {

// The index callback is a plain function, so what it reports lives here.
struct RequestState {
  std::mutex mutex;
  std::condition_variable changed;
  bool speaking = false;  // the 0 that SetCallback sends is not speech
  bool ended = false;
  bool quiet = false;
};
RequestState g_request;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

void OnIndex(int index) {
  std::lock_guard lock(g_request.mutex);
  if (!g_request.speaking) return;
  if (!g_request.quiet) {
    if (index == -1) {
      std::printf("done\n");
    } else {
      std::printf("mark %d\n", index);
    }
    std::fflush(stdout);
  }
  if (index == -1) {
    g_request.ended = true;
    g_request.changed.notify_all();
  }
}

// Sets one attribute of the plug-in's voice. The plug-in reads and takes
// percentages of the attribute's whole scale, so the voice's normal value is
// read first and the request converted through engine values.
int ApplyAttribute(const PluginFunctions& plugin, ENGINE_INFO* engine, const std::string& voice,
                   const AttributeRequest& request) {
  const int flag = static_cast<int>(request.attribute);
  const int reported = plugin.GetAttribute(flag);
  if (reported < 0) {
    std::fprintf(stderr, "lorvane-say: the plug-in could not read the voice's %s (code %d)\n",
                 AttributeName(request.attribute), reported);
    return kExitPlugin;
  }
  const int normal =
      plugin_scale::EngineValueBehind(request.attribute, reported, EngineDefault(plugin, engine, request.attribute));
  const std::optional<int> value =
      ResolveRequest(request, SpanOfVoice(plugin, engine, request.attribute, normal), voice);
  if (!value) return kExitUsage;
  if (*value == normal) return kExitOk;
  const int result = plugin.SetAttribute(flag, plugin_scale::NearestPercent(request.attribute, *value));
  if (result == 0) return kExitOk;
  std::fprintf(stderr, "lorvane-say: the plug-in refused %s %d (code %d)\n", request.option, request.percent_of_normal,
               result);
  return kExitPlugin;
}

// Waits for the end of the request; Ctrl-C stops it first.
bool WaitForEnd(const PluginFunctions& plugin) {
  std::unique_lock lock(g_request.mutex);
  bool stop_sent = false;
  const auto stop_deadline_budget = std::chrono::seconds(5);
  auto stop_deadline = std::chrono::steady_clock::now();
  while (!g_request.ended) {
    g_request.changed.wait_for(lock, std::chrono::milliseconds(50));
    if (g_interrupted && !stop_sent) {
      lock.unlock();
      plugin.Stop();
      lock.lock();
      stop_sent = true;
      stop_deadline = std::chrono::steady_clock::now() + stop_deadline_budget;
    }
    if (stop_sent && std::chrono::steady_clock::now() > stop_deadline) break;
  }
  return !stop_sent;
}

}  // namespace

int SpeakOnDevice(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  // The plug-in's own voice takes no dictionary: this program's SDK handle
  // speaks instead.
  if (!options.dict_file.empty()) return SpeakOnDeviceWithDictionary(plugin, options, voice);
  // Also the initial voice is chosen by name, so that the attributes below
  // are checked against the voice that speaks. An effect rides on the name,
  // as in SSML voice names.
  const std::string voice_name = options.effect ? voice + "_effect" + std::to_string(*options.effect) : voice;
  plugin.ChangeVoice(voice_name.c_str());
  ENGINE_INFO* engine = plugin.GetEngine(voice.c_str(), kVoiceEngineType);
  for (const AttributeRequest& request : RequestedAttributes(options)) {
    if (const int result = ApplyAttribute(plugin, engine, voice, request); result != kExitOk) return result;
  }
  if (!DeviceOpens()) {
    std::fprintf(stderr,
                 "lorvane-say: the sound device cannot be opened; use --out FILE, or set "
                 "LORVANE_AUDIO_DEVICE (wav:<path> or null)\n");
    return kExitNoDevice;
  }
  {
    std::lock_guard lock(g_request.mutex);
    g_request.speaking = true;
    g_request.ended = false;
    g_request.quiet = options.quiet;
  }
  std::signal(SIGINT, OnInterrupt);
  const int queued = plugin.Speak(options.text.c_str());
  if (queued != 0) {
    std::fprintf(stderr, "lorvane-say: Speak failed (code %d)\n", queued);
    return kExitPlugin;
  }
  const bool finished = WaitForEnd(plugin);
  std::signal(SIGINT, SIG_DFL);
  return finished ? kExitOk : kExitInterrupted;
}

// Opens and closes the device that LORVANE_AUDIO_DEVICE selects, in the
// format the plug-in plays, so that a missing device is reported at once
// rather than as a request that silently ends.
bool DeviceOpens() {
  platform::WaveFormat format;
  format.nChannels = 1;
  format.wBitsPerSample = 16;
  format.nSamplesPerSec = 22050;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = 22050 * 2;
  std::unique_ptr<platform::WaveOut> device;
  if (platform::WaveOut::Open(&device, -1, format, platform::CurrentThreadId()) != 0) return false;
  device->Close();
  return true;
}

// Installed before InitializeDLL, so the callback stays set through it.
void InstallIndexCallback(const PluginFunctions& plugin) { plugin.SetCallback(&OnIndex); }

}  // namespace say

// The plug-in host of the end-to-end suites, run on the installed espeak
// voices (the build's stage, whose first voice is "espeak-en"), with what
// real speech needs besides: the device's audio as samples, measures of
// speech, and the SDK exports of the same library for what the ten plug-in
// exports do not show (word positions, a second voice handle).
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/scoped_env.h"
#include "platform/dynamic_library.h"
#include "plugin_fixture.h"

namespace lorvane::e2e {

constexpr int kEspeakRate = 22050;
constexpr int kWavHeaderBytes = 44;

// One sentence of plain English (62 bytes), and one of German.
inline const char kEnglishSentence[] = "The quick brown fox jumps over the lazy dog near the river.";
inline const char kGermanSentence[] = "Der schnelle braune Fuchs springt \xc3\xbc"
                                      "ber den faulen Hund am Fluss.";

// The PCM of a 16-bit mono WAV file written by the `wav:` device.
inline std::vector<int16_t> WavPcm(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() <= kWavHeaderBytes) return {};
  std::vector<int16_t> samples((bytes.size() - kWavHeaderBytes) / 2);
  std::memcpy(samples.data(), bytes.data() + kWavHeaderBytes, samples.size() * 2);
  return samples;
}

inline double Rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

inline double Seconds(const std::vector<int16_t>& samples) {
  return static_cast<double>(samples.size()) / kEspeakRate;
}

// The SDK's exports, resolved by name from the loaded plug-in library, as
// a host that uses both interfaces resolves them.
struct SdkExports {
  VOICE_INFO* (*CreateHandle)();
  void (*ReleaseHandle)(VOICE_INFO*);
  ENGINE_INFO* (*GetEngine)(const char*, const char*);
  int (*SetEngineHandle)(VOICE_INFO*, ENGINE_INFO*);
  int (*SetUserData)(VOICE_INFO*, void*);
  void* (*GetUserData)(const VOICE_INFO*);
  int (*SetEvent)(VOICE_INFO*, NXAPI_EVENT_CALLBACK, int);
  int (*SetOutputAudio)(VOICE_INFO*, NXAPI_AUDIO_FORMAT);
  int (*SetOutputBufferEx)(VOICE_INFO*, int, int);
  int (*Speak)(VOICE_INFO*, const char*, int, int);
  int (*SynthesizeAsync)(VOICE_INFO*, const char*, int, int, int);
  int (*StopSynthesize)(VOICE_INFO*);
};

namespace detail {
template <typename Function>
void ResolveSdk(void* library, const char* name, Function* out) {
  *out = reinterpret_cast<Function>(platform::GetSymbol(library, name));
  if (*out == nullptr) throw std::runtime_error(std::string("missing export ") + name);
}

inline SdkExports LoadSdkExports() {
  // The library is loaded already; this only takes another reference.
  void* library = platform::OpenLibrary((LoadedPlugin().plugin_dir / test::PluginFile()).string());
  if (library == nullptr) throw std::runtime_error("the plug-in library is not loaded");
  SdkExports sdk{};
  ResolveSdk(library, "NXAPI_CreateHandle", &sdk.CreateHandle);
  ResolveSdk(library, "NXAPI_ReleaseHandle", &sdk.ReleaseHandle);
  ResolveSdk(library, "NXAPI_GetEngine", &sdk.GetEngine);
  ResolveSdk(library, "NXAPI_SetEngineHandle", &sdk.SetEngineHandle);
  ResolveSdk(library, "NXAPI_SetUserData", &sdk.SetUserData);
  ResolveSdk(library, "NXAPI_GetUserData", &sdk.GetUserData);
  ResolveSdk(library, "NXAPI_SetEvent", &sdk.SetEvent);
  ResolveSdk(library, "NXAPI_SetOutputAudio", &sdk.SetOutputAudio);
  ResolveSdk(library, "NXAPI_SetOutputBufferEx", &sdk.SetOutputBufferEx);
  ResolveSdk(library, "NXAPI_Speak", &sdk.Speak);
  ResolveSdk(library, "NXAPI_SynthesizeAsync", &sdk.SynthesizeAsync);
  ResolveSdk(library, "NXAPI_StopSynthesize", &sdk.StopSynthesize);
  return sdk;
}
}  // namespace detail

inline const SdkExports& Sdk() {
  static const SdkExports sdk = detail::LoadSdkExports();
  return sdk;
}

// What one SDK voice handle's events told, filled on the SDK's threads.
class HeardSpeech {
 public:
  explicit HeardSpeech(std::string text) : text_(std::move(text)) {}

  void OnEvent(int id, const EVENT_PARAM& param) {
    std::lock_guard lock(mutex_);
    if (id == AUDIO_EVENT_AUDIO_BUFFER && param.pAudioBuffer != nullptr) {
      const auto* pcm = static_cast<const int16_t*>(param.pAudioBuffer);
      audio_.insert(audio_.end(), pcm, pcm + param.nBufferSize / 2);
      const auto now = std::chrono::steady_clock::now();
      if (audio_.size() == static_cast<size_t>(param.nBufferSize / 2)) first_audio_ = now;
      last_audio_ = now;
    } else if (id == AUDIO_EVENT_WORD) {
      order_.push_back("w:" + Cut(param.nTextStartOffset, param.nTextEndOffset));
      word_samples_.push_back(param.nBufferSize);
    } else if (id == AUDIO_EVENT_TTS_MARK) {
      order_.push_back(std::string("m:") + param.szStrValue);
    } else if (id == AUDIO_EVENT_FAILURE) {
      order_.push_back("failure");
    } else if (id == AUDIO_EVENT_READY_PLAY) {
      ended_ = true;
      changed_.notify_all();
    }
  }

  bool WaitForEnd(int timeout_ms = 20000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return ended_; });
  }

  std::vector<int16_t> audio() {
    std::lock_guard lock(mutex_);
    return audio_;
  }
  std::vector<std::string> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }
  // The length of each reported word, in samples.
  std::vector<int> word_samples() {
    std::lock_guard lock(mutex_);
    return word_samples_;
  }
  // When the first and the last block of audio arrived.
  std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point> audio_span() {
    std::lock_guard lock(mutex_);
    return {first_audio_, last_audio_};
  }

 private:
  // The caller's text between two reported offsets, or a note of why not.
  std::string Cut(int begin, int end) const {
    if (begin < 0 || end <= begin || end > static_cast<int>(text_.size())) {
      return "<bad range " + std::to_string(begin) + "," + std::to_string(end) + ">";
    }
    return text_.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
  }

  const std::string text_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int16_t> audio_;
  std::vector<std::string> order_;
  std::vector<int> word_samples_;
  std::chrono::steady_clock::time_point first_audio_{}, last_audio_{};
  bool ended_ = false;
};

// A voice handle of its own on the SDK that the plug-in started, bound to
// one of the plug-in's registered voices; released when it goes.
class SdkVoice {
 public:
  explicit SdkVoice(const char* voice_name) : handle_(Sdk().CreateHandle()) {
    if (handle_ == nullptr) throw std::runtime_error("NXAPI_CreateHandle failed");
    ENGINE_INFO* engine = Sdk().GetEngine(voice_name, "g22");
    if (engine == nullptr || Sdk().SetEngineHandle(handle_, engine) != 0) {
      Sdk().ReleaseHandle(handle_);
      throw std::runtime_error(std::string("no engine for ") + voice_name);
    }
  }
  ~SdkVoice() { Sdk().ReleaseHandle(handle_); }
  SdkVoice(const SdkVoice&) = delete;
  SdkVoice& operator=(const SdkVoice&) = delete;

  // Device output as the plug-in selects it: 22050 Hz on the default device.
  int UseDevice() { return Sdk().SetOutputAudio(handle_, NXAPI_AUDIO_FORMAT{1, 16, kEspeakRate, -1}); }
  int UseBuffers(int block_bytes) { return Sdk().SetOutputBufferEx(handle_, 0, block_bytes); }

  // Starts `text` (UTF-8 with SSML, as the plug-in sends it); what follows
  // goes to `heard`, which must outlive the request.
  int Speak(const std::string& text, HeardSpeech* heard) {
    Sdk().SetUserData(handle_, heard);
    const int mask = AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_WORD | AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_FAILURE |
                     AUDIO_EVENT_READY_PLAY;
    if (Sdk().SetEvent(handle_, &Dispatch, mask) != 0) return -1;
    return Sdk().Speak(handle_, text.c_str(), -1, NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML);
  }

  // Ends the request whatever the output, and detaches its finished thread:
  // a handle takes its next asynchronous request only after this.
  int Stop() { return Sdk().StopSynthesize(handle_); }

 private:
  static void Dispatch(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
    auto* heard = static_cast<HeardSpeech*>(Sdk().GetUserData(handle));
    if (heard != nullptr && param != nullptr) heard->OnEvent(id, *param);
  }

  VOICE_INFO* handle_;
};

// The plug-in on the espeak voices. The device writes without pacing unless
// a test asks for it: most checks are about what is spoken, not when.
class EspeakPluginTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    UseDevice(/*paced=*/false);
  }
  void TearDown() override {
    PluginTest::TearDown();
    UseDevice(/*paced=*/true);
  }

  // The device is chosen when a request opens it; between tests no request
  // runs, so nothing reads the setting while it changes.
  static void UseDevice(bool paced) {
    const std::string device = "wav:" + LoadedPlugin().device_wav.string() + (paced ? "" : ",fast");
    test::SetProcessEnv("LORVANE_AUDIO_DEVICE", device);
  }

  static std::vector<int16_t> DevicePcm() { return WavPcm(LoadedPlugin().device_wav); }

  // Speaks `text` through the plug-in and returns what the device played.
  std::vector<int16_t> SpeakToDevice(const std::string& text) {
    SpeakAndWait(text);
    return DevicePcm();
  }
};

}  // namespace lorvane::e2e

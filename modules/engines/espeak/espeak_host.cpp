// The process-wide binding of libespeak-ng: initialized once, on first use,
// in synchronous mode with phoneme events; every call runs under one lock.
#include "espeak_host.h"

#include <mutex>
#include <new>
#include <string>

namespace {

class EspeakBinding {
 public:
  static EspeakBinding& Instance() {
    static EspeakBinding binding;
    return binding;
  }

  ~EspeakBinding() {
    std::lock_guard<std::mutex> hold(lock_);
    if (sample_rate_ > 0) espeak_Terminate();
  }

  std::mutex& lock() { return lock_; }

  // Under the lock. The rate, or a negative result when espeak-ng has no
  // data to work with.
  int EnsureInitialized() {
    if (tried_) return sample_rate_ > 0 ? sample_rate_ : NXESPEAK_ERR_INIT;
    tried_ = true;
    // DONT_EXIT: without it espeak-ng ends the whole host process when its
    // data folder is missing. A null path takes the folder the library was
    // built for, or ESPEAK_DATA_PATH.
    const int options = espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, options);
    const char* data_path = nullptr;
    const char* version = espeak_Info(&data_path);
    version_ = version != nullptr ? version : "";
    data_path_ = data_path != nullptr ? data_path : "";
    if (rate <= 0) return NXESPEAK_ERR_INIT;
    espeak_SetSynthCallback(&EspeakBinding::OnSynth);
    sample_rate_ = rate;
    return rate;
  }

  // Under the lock: selects the voice unless it is the current one.
  int SelectVoice(const char* voice) {
    if (voice == nullptr || voice[0] == '\0') return NXESPEAK_ERR_ARGUMENT;
    if (current_voice_ == voice) return NXESPEAK_OK;
    current_voice_.clear();
    if (espeak_SetVoiceByName(voice) != EE_OK) return NXESPEAK_ERR_VOICE;
    current_voice_ = voice;
    return NXESPEAK_OK;
  }

  // Under the lock. Parameters are set for every text: another module may
  // have changed them since.
  static void ApplyProsody(const NXESPEAK_PROSODY& prosody) {
    espeak_SetParameter(espeakRATE, prosody.rate, 0);
    espeak_SetParameter(espeakPITCH, prosody.pitch, 0);
    espeak_SetParameter(espeakVOLUME, prosody.volume, 0);
  }

  // Under the lock: the sink of the synthesis that runs now.
  void set_sink(const NXESPEAK_SINK* sink) { sink_ = sink; }

  static int OnSynth(short* samples, int count, espeak_EVENT* events) {
    const NXESPEAK_SINK* sink = Instance().sink_;
    if (sink == nullptr) return 1;
    for (const espeak_EVENT* event = events; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED;
         ++event) {
      if (sink->event != nullptr) sink->event(sink->context, event);
    }
    if (samples == nullptr || count <= 0) return 0;
    return sink->audio != nullptr ? sink->audio(sink->context, samples, count) : 0;
  }

  const std::string& version() const { return version_; }
  const std::string& data_path() const { return data_path_; }

 private:
  EspeakBinding() = default;

  std::mutex lock_;
  bool tried_ = false;
  int sample_rate_ = 0;
  std::string version_;
  std::string data_path_;
  std::string current_voice_;
  const NXESPEAK_SINK* sink_ = nullptr;
};

// Runs body under the lock with espeak-ng initialized; nothing thrown inside
// leaves this library.
template <typename Body>
int WithEspeak(Body body) noexcept {
  try {
    EspeakBinding& binding = EspeakBinding::Instance();
    std::lock_guard<std::mutex> hold(binding.lock());
    const int rate = binding.EnsureInitialized();
    if (rate < 0) return rate;
    return body(binding);
  } catch (const std::bad_alloc&) {
    return NXESPEAK_ERR_MEMORY;
  } catch (...) {
    return NXESPEAK_ERR_SYNTHESIS;
  }
}

}  // namespace

extern "C" {

int nxespeak_sample_rate(void) {
  return WithEspeak([](EspeakBinding& binding) { return binding.EnsureInitialized(); });
}

const char* nxespeak_version(void) {
  static std::string version;
  static std::once_flag once;
  std::call_once(once, [] {
    WithEspeak([](EspeakBinding& binding) {
      version = binding.version();
      return 0;
    });
  });
  return version.c_str();
}

const char* nxespeak_data_path(void) {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    EspeakBinding& binding = EspeakBinding::Instance();
    std::lock_guard<std::mutex> hold(binding.lock());
    binding.EnsureInitialized();
    path = binding.data_path();
  });
  return path.c_str();
}

int nxespeak_check_voice(const char* voice) {
  return WithEspeak([voice](EspeakBinding& binding) { return binding.SelectVoice(voice); });
}

int nxespeak_synthesize(const char* voice, const NXESPEAK_PROSODY* prosody, const char* text, int endPause,
                        const NXESPEAK_SINK* sink) {
  if (prosody == nullptr || text == nullptr || sink == nullptr || sink->audio == nullptr) {
    return NXESPEAK_ERR_ARGUMENT;
  }
  return WithEspeak([&](EspeakBinding& binding) {
    const int selected = binding.SelectVoice(voice);
    if (selected != NXESPEAK_OK) return selected;
    EspeakBinding::ApplyProsody(*prosody);
    struct StopWatch {
      const NXESPEAK_SINK* sink;
      bool stopped = false;
    } watch{sink};
    // The sink that espeak-ng's callback reaches notes a stop request, so
    // that the result can tell a cut text from a whole one.
    NXESPEAK_SINK relay{&watch,
                        [](void* context, const short* samples, int count) {
                          auto* w = static_cast<StopWatch*>(context);
                          const int stop = w->sink->audio(w->sink->context, samples, count);
                          if (stop != 0) w->stopped = true;
                          return stop;
                        },
                        [](void* context, const espeak_EVENT* event) {
                          auto* w = static_cast<StopWatch*>(context);
                          if (w->sink->event != nullptr) w->sink->event(w->sink->context, event);
                        }};
    binding.set_sink(&relay);
    // Set for every text: a host that also drives espeak-ng itself may
    // have installed its own callback since.
    espeak_SetSynthCallback(&EspeakBinding::OnSynth);
    unsigned int flags = espeakCHARS_UTF8 | (endPause != 0 ? espeakENDPAUSE : 0u);
    const std::string owned(text);  // espeak-ng wants the size including the zero
    const espeak_ERROR result =
        espeak_Synth(owned.c_str(), owned.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    binding.set_sink(nullptr);
    if (watch.stopped) return NXESPEAK_STOPPED;
    return result == EE_OK ? NXESPEAK_OK : NXESPEAK_ERR_SYNTHESIS;
  });
}

int nxespeak_text_to_phonemes(const char* voice, const char* text, int ipa, NXESPEAK_APPEND append,
                              void* context) {
  if (text == nullptr || append == nullptr) return NXESPEAK_ERR_ARGUMENT;
  return WithEspeak([&](EspeakBinding& binding) {
    const int selected = binding.SelectVoice(voice);
    if (selected != NXESPEAK_OK) return selected;
    const int mode = ipa != 0 ? espeakPHONEMES_IPA : 0;
    const void* cursor = text;
    // espeak-ng advances the cursor one clause per call and clears it at
    // the end of the text.
    while (cursor != nullptr) {
      const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, mode);
      if (clause != nullptr) append(context, clause);
    }
    return NXESPEAK_OK;
  });
}

}  // extern "C"

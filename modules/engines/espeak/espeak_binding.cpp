// The process-wide binding of libespeak-ng: initialized once, on first use,
// in synchronous mode with phoneme events.
#include "espeak_binding.h"

#include "espeak_worker.h"

namespace {

// Constructed when the library is loaded, so that its destructor runs late
// at process exit: after the cleanup of everything loaded since.
struct TerminateAtExit {
  ~TerminateAtExit() { EspeakBinding::Instance().Terminate(); }
} g_terminate_at_exit;

}  // namespace

EspeakBinding& EspeakBinding::Instance() {
  static EspeakBinding* binding = new EspeakBinding();  // deliberately never freed
  return *binding;
}

void EspeakBinding::Terminate() {
  EspeakWorker::Instance().Shutdown();
  std::lock_guard<std::mutex> hold(lock_);
  if (terminated_) return;
  terminated_ = true;
  if (sample_rate_ > 0) espeak_Terminate();
}

int EspeakBinding::EnsureInitialized() {
  if (terminated_) return NXESPEAK_ERR_CLOSED;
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

int EspeakBinding::SelectVoice(const char* voice) {
  if (voice == nullptr || voice[0] == '\0') return NXESPEAK_ERR_ARGUMENT;
  if (current_voice_ == voice) return NXESPEAK_OK;
  current_voice_.clear();
  if (espeak_SetVoiceByName(voice) != EE_OK) return NXESPEAK_ERR_VOICE;
  current_voice_ = voice;
  return NXESPEAK_OK;
}

// espeak-ng takes both into its text reader when a synthesis starts, not
// when they are set: an empty text is synthesized after clearing them (with
// no sink, the callback ends it at once).
void EspeakBinding::ClearAnnouncements() {
  if (espeak_GetParameter(espeakCAPITALS, 1) == 0 && espeak_GetParameter(espeakPUNCTUATION, 1) == espeakPUNCT_NONE) {
    return;
  }
  espeak_SetParameter(espeakCAPITALS, 0, 0);
  espeak_SetParameter(espeakPUNCTUATION, espeakPUNCT_NONE, 0);
  espeak_SetSynthCallback(&EspeakBinding::OnSynth);
  espeak_Synth("", 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
}

int EspeakBinding::OnSynth(short* samples, int count, espeak_EVENT* events) {
  const NXESPEAK_SINK* sink = Instance().sink_;
  if (sink == nullptr) return 1;
  for (const espeak_EVENT* event = events; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (sink->event != nullptr) sink->event(sink->context, event);
  }
  if (samples == nullptr || count <= 0) return 0;
  return sink->audio != nullptr ? sink->audio(sink->context, samples, count) : 0;
}

int EspeakBinding::Synthesize(const char* voice, const NXESPEAK_PROSODY& prosody, const std::string& text,
                              bool end_pause, const NXESPEAK_SINK& sink) {
  const int selected = SelectVoice(voice);
  if (selected != NXESPEAK_OK) return selected;
  // Parameters are set for every text: another module may have changed
  // them since.
  espeak_SetParameter(espeakRATE, prosody.rate, 0);
  espeak_SetParameter(espeakPITCH, prosody.pitch, 0);
  espeak_SetParameter(espeakVOLUME, prosody.volume, 0);
  espeak_SetParameter(espeakWORDGAP, prosody.wordGap, 0);
  espeak_SetParameter(espeakINTONATION, prosody.intonation, 0);
  espeak_SetParameter(espeakCAPITALS, prosody.capitals, 0);
  espeak_SetParameter(espeakPUNCTUATION, prosody.punctuation, 0);
  struct StopWatch {
    const NXESPEAK_SINK* sink;
    bool stopped = false;
  } watch{&sink};
  // The sink that espeak-ng's callback reaches notes a stop request, so
  // that the result can tell a cut text from a whole one.
  const NXESPEAK_SINK relay{&watch,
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
  sink_ = &relay;
  // Set for every text: a host that also drives espeak-ng itself may have
  // installed its own callback since.
  espeak_SetSynthCallback(&EspeakBinding::OnSynth);
  const unsigned int flags =
      espeakCHARS_UTF8 | (end_pause ? espeakENDPAUSE : 0u) | (prosody.phonemes != 0 ? espeakPHONEMES : 0u);
  // espeak-ng wants the size including the terminating zero.
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  sink_ = nullptr;
  if (watch.stopped) return NXESPEAK_STOPPED;
  return result == EE_OK ? NXESPEAK_OK : NXESPEAK_ERR_SYNTHESIS;
}

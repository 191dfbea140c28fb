// Lorvane: the process-wide object, start-up and the forwarded commands.
#include "lorvane.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <utility>

#include "log/log.h"
#include "utilities/attribute_converter.h"

namespace {

// Whether the process-wide object exists. Kept in a plain atomic, which no
// destructor touches, so that the unload hook can still ask it after the
// object and the other statics of the process are gone.
enum InstanceState : int { kNotCreated = 0, kAlive = 1, kDestroyed = 2 };
std::atomic<int> g_instance_state{kNotCreated};

}  // namespace

Lorvane& Lorvane::Instance() {
  static Lorvane instance;
  return instance;
}

bool Lorvane::IsDestroyed() { return g_instance_state.load() == kDestroyed; }

bool Lorvane::Exists() { return g_instance_state.load() == kAlive; }

// An SDK that cannot start now must not cost the host its callback, which it
// may set before InitializeDLL: the object exists without a speech engine,
// and Initialize tries again.
Lorvane::Lorvane()
    : handle_factory_(std::make_unique<HandleFactory>()), voice_manager_(std::make_unique<VoiceManager>()) {
  g_instance_state = kAlive;
  try {
    speech_engine_ = MakeSpeechEngine();
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::Lorvane: the SDK did not start, Initialize tries again: {}", e.what());
  }
}

Lorvane::~Lorvane() {
  Terminate();
  g_instance_state = kDestroyed;
}

std::unique_ptr<SpeechEngine> Lorvane::MakeSpeechEngine() const {
  return std::make_unique<SpeechEngine>(host_callback_.load());
}

void Lorvane::Initialize(const std::string& voices_directory) {
  LV_INFO("Lorvane::Initialize");
  try {
    // A second start without a stop in between would leave the first voice
    // handle and its workers running unowned; stop them first.
    if (IsReady()) {
      LV_WARN("Lorvane::Initialize: already initialized, terminating first");
      ReleaseComponents();
    }
    CreateMissingMembers();
    SetupLexiconEngines();
    SetupVoiceEngines(voices_directory);
    StartSpeechEngine();
    LV_INFO("SpeechEngine::Initialize complete");
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::Initialize failed with exception {}", e.what());
    RollBack();
    throw std::runtime_error(e.what());
  }
}

// A failed start leaves nothing half-made behind: registry entries of a
// folder tried before would otherwise shadow the voices of the next try, and
// a voice handle that was never configured would look ready. What stays is
// what a freshly loaded plug-in has: the SDK started (when it can be), and
// the host's callback.
void Lorvane::RollBack() noexcept {
  ReleaseComponents();
  try {
    speech_engine_ = MakeSpeechEngine();
  } catch (const std::exception& e) {
    // The next Initialize tries again.
    LV_ERROR("Lorvane::Initialize failed with exception {}", e.what());
  }
}

void Lorvane::CreateMissingMembers() {
  if (!speech_engine_) speech_engine_ = MakeSpeechEngine();
  if (!handle_factory_) handle_factory_ = std::make_unique<HandleFactory>();
  if (!voice_manager_) voice_manager_ = std::make_unique<VoiceManager>();
  if (!lexicon_manager_) lexicon_manager_ = std::make_unique<LexiconManager>();
}

// The first voice discovered (discovery is sorted by folder name) whose
// engine loads, with the lexicon of its language when there is one. A voice
// whose engine refuses to load is passed over with an error naming it; the
// start fails only when none loads.
void Lorvane::StartSpeechEngine() {
  std::string last_failure;
  for (const std::string& name : voice_manager_->Keys()) {
    const auto voice = voice_manager_->GetResourceByKey(name);
    const auto lexicon = lexicon_manager_->GetResourceByKey(voice.language);
    try {
      speech_engine_->Initialize(voice, lexicon);
      return;
    } catch (const std::exception& e) {
      LV_ERROR("Lorvane::Initialize could not start voice '{}' with engine data {}: {}", name, voice.engine_path,
               e.what());
      last_failure = e.what();
    }
  }
  throw std::runtime_error(last_failure);
}

bool Lorvane::IsReady() const { return speech_engine_ && speech_engine_->IsReady(); }

void Lorvane::ChangeVoice(const std::string& voice_name) {
  if (!voice_manager_ || !lexicon_manager_ || !speech_engine_) {
    LV_ERROR("Lorvane::ChangeVoice failed to find voice '{}', {}", voice_name, "not initialized");
    return;
  }
  // A name no voice has may be one with an effect suffix: that voice,
  // speaking with that preset.
  std::string base_name;
  int effect = NXAPI_EFFECT_NONE;
  const bool suffixed = !voice_manager_->Contains(voice_name) &&
                        resource::voice_loader::SplitEffectSuffix(voice_name, &base_name, &effect);
  auto voice = voice_manager_->GetResourceByKey(suffixed ? base_name : voice_name);
  if (suffixed) voice.effect = effect;
  if (voice.handle == nullptr) {
    LV_ERROR("Lorvane::ChangeVoice failed to find voice '{}', {}", voice_name, "engine_handle is null");
    return;
  }
  const auto lexicon = lexicon_manager_->GetResourceByKey(voice.language);
  speech_engine_->ChangeVoice(voice, lexicon);
}

// Without a speech engine (the SDK is down) the callback waits here for the
// next one; the host still hears its 0 at once.
void Lorvane::SetCallback(IndexCallback callback) {
  LV_DEBUG("Lorvane::SetCallback");
  host_callback_ = callback;
  if (speech_engine_) {
    speech_engine_->SetCallback(callback);
  } else if (callback != nullptr) {
    callback(0);
  }
}

// The speech commands need a started engine; the exports check that first,
// this answers -1 for any other caller that does not.
int Lorvane::Speak(std::string text) { return IsReady() ? speech_engine_->Speak(std::move(text)) : -1; }

int Lorvane::Stop() { return IsReady() ? speech_engine_->Stop() : -1; }

int Lorvane::Pause() { return IsReady() ? speech_engine_->Pause() : -1; }

int Lorvane::Resume() { return IsReady() ? speech_engine_->Resume() : -1; }

int Lorvane::GetAttribute(int flag) {
  if (!IsReady()) return -1;
  return attribute_converter::ToPercentage(flag, speech_engine_->GetAttribute(flag));
}

int Lorvane::SetAttribute(int flag, int percentage) {
  if (!IsReady()) return -1;
  return speech_engine_->SetAttribute(flag, attribute_converter::ToValue(flag, percentage));
}

// Lorvane: the process-wide object, start-up and the forwarded commands.
#include "lorvane.h"

#include <atomic>
#include <exception>
#include <stdexcept>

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

Lorvane::Lorvane()
    : speech_engine_(std::make_unique<SpeechEngine>()),
      handle_factory_(std::make_unique<HandleFactory>()),
      voice_manager_(std::make_unique<VoiceManager>()) {
  g_instance_state = kAlive;
}

Lorvane::~Lorvane() {
  Terminate();
  g_instance_state = kDestroyed;
}

void Lorvane::Initialize(const std::string& voices_directory) {
  LV_INFO("Lorvane::Initialize");
  try {
    // A second start without a stop in between would leave the first voice
    // handle and its workers running unowned; stop them first.
    // The host's callback survives the restart, as it survives a first start.
    if (IsReady()) {
      LV_WARN("Lorvane::Initialize: already initialized, terminating first");
      const IndexCallback kept_callback = speech_engine_->callback();
      Terminate();
      speech_engine_ = std::make_unique<SpeechEngine>(kept_callback);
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
// what a freshly loaded plug-in has: the SDK started, and the host's callback.
void Lorvane::RollBack() noexcept {
  const IndexCallback kept_callback = speech_engine_ ? speech_engine_->callback() : nullptr;
  Terminate();
  try {
    speech_engine_ = std::make_unique<SpeechEngine>(kept_callback);
  } catch (const std::exception& e) {
    // The next Initialize (or SetCallback) tries again.
    LV_ERROR("Lorvane::Initialize failed with exception {}", e.what());
  }
}

void Lorvane::CreateMissingMembers() {
  if (!speech_engine_) speech_engine_ = std::make_unique<SpeechEngine>();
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
  const auto voice = voice_manager_->GetResourceByKey(voice_name);
  if (voice.handle == nullptr) {
    LV_ERROR("Lorvane::ChangeVoice failed to find voice '{}', {}", voice_name, "engine_handle is null");
    return;
  }
  const auto lexicon = lexicon_manager_->GetResourceByKey(voice.language);
  speech_engine_->ChangeVoice(voice, lexicon);
}

// Before the first Initialize, and after Terminate, the callback goes to a
// speech engine made for it, so that a callback set early stays set through
// initialization.
void Lorvane::SetCallback(IndexCallback callback) {
  LV_DEBUG("Lorvane::SetCallback");
  if (!speech_engine_) speech_engine_ = std::make_unique<SpeechEngine>();
  speech_engine_->SetCallback(callback);
}

// The speech commands need a started engine; the exports check that first,
// this answers -1 for any other caller that does not.
int Lorvane::Speak(const std::string& text) { return IsReady() ? speech_engine_->Speak(text) : -1; }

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

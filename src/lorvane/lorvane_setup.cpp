// Lorvane: giving discovered lexicons and voices their SDK handles, and
// taking them back at shut-down.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/log.h"
#include "lorvane.h"

void Lorvane::SetupLexiconEngines() {
  try {
    LV_DEBUG("Lorvane::SetupLexiconEngines");
    lexicon_manager_->Initialize();
    if (lexicon_manager_->Empty()) throw std::runtime_error("0 lexicons installed");
    for (const std::string& language : lexicon_manager_->Keys()) {
      LV_TRACE("Lorvane::Initalize CreatingEngineHandle for lexicon {}", language);
      auto& entry = lexicon_manager_->At(language);
      // A lexicon given its handle by an earlier start keeps it.
      if (entry.handle == nullptr) entry.handle = handle_factory_->CreateLexiconHandle(entry);
    }
  } catch (const std::exception& e) {
    // Lexicons are optional: speech runs without them.
    LV_ERROR("Lorvane::SetupLexiconEngines failed with exception {}", e.what());
  }
}

// A voice whose engine the SDK will not register (no name, a name or speaker
// id out of range) is dropped from the registry with an error naming it; the
// start fails only when no voice is left.
void Lorvane::SetupVoiceEngines(const std::string& voices_directory) {
  try {
    LV_DEBUG("Lorvane::SetupVoiceEngines");
    voice_manager_->Initialize(voices_directory);
    if (voice_manager_->Empty()) throw std::runtime_error("0 voices installed");
    std::string last_failure;
    const std::vector<std::string> names = voice_manager_->Keys();  // a copy: failures are erased
    for (const std::string& name : names) {
      LV_TRACE("Lorvane::Initalize CreatingEngineHandle for voice {}", name);
      auto& entry = voice_manager_->At(name);
      try {
        entry.handle = handle_factory_->CreateEngineHandle(entry);
      } catch (const std::exception& e) {
        LV_ERROR("Lorvane::SetupVoiceEngines skipping voice '{}' with engine data {}: {}", name, entry.engine_path,
                 e.what());
        last_failure = e.what();
        voice_manager_->Erase(name);
      }
    }
    if (voice_manager_->Empty()) throw std::runtime_error("0 voices usable, the last failure: " + last_failure);
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::SetupVoiceEngines failed with exception {}", e.what());
    throw std::runtime_error(e.what());
  }
}

// After termination the plug-in calls nothing of the host, whose code may
// be about to go; a start after it needs the callback set again.
void Lorvane::Terminate() {
  ReleaseComponents();
  host_callback_ = nullptr;
}

// A second termination (the unload hook runs one after TerminateDLL) has
// nothing to release, which is no error.
void Lorvane::ReleaseComponents() noexcept {
  const bool nothing_left = !speech_engine_ && !handle_factory_ && !voice_manager_ && !lexicon_manager_;
  try {
    LV_INFO("Lorvane::Terminate");
    if (nothing_left) LV_INFO("Lorvane::Terminate: already terminated, nothing to release");
  } catch (...) {
  }
  if (nothing_left) return;
  // Speech still running would be reading an engine or a lexicon that is
  // about to go: end it before anything is released.
  try {
    if (speech_engine_) speech_engine_->Quiesce();
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::Terminate failed with exception {}", e.what());
  }
  TerminateVoiceEngines();
  TerminateLexiconEngines();
  // Engines and lexicons are released before the voice handle that refers
  // to them; the speech engine's destructor then exits the SDK.
  speech_engine_.reset();
  handle_factory_.reset();
  voice_manager_.reset();
  lexicon_manager_.reset();
}

namespace {

const char* NullText(const void* member) { return member == nullptr ? "is null" : "not null"; }

}  // namespace

// One voice that cannot be released must not keep the others loaded.
void Lorvane::TerminateVoiceEngines() {
  try {
    if (!voice_manager_ || !handle_factory_) {
      LV_ERROR("Lorvane::TerminateVoiceEngines failed with voice_manager_ {} or handle_factory_ {} is null",
               NullText(voice_manager_.get()), NullText(handle_factory_.get()));
      return;
    }
    LV_DEBUG("Lorvane::TerminateVoiceEngines");
    const auto failures =
        voice_manager_->ReleaseHandles([this](ENGINE_INFO* engine) { handle_factory_->ReleaseEngineHandle(engine); });
    for (const ReleaseFailure& failure : failures) {
      LV_ERROR("Lorvane::TerminateVoiceEngines failed for voice '{}' with exception {}", failure.key, failure.message);
    }
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::TerminateVoiceEngines failed with exception {}", e.what());
  }
}

void Lorvane::TerminateLexiconEngines() {
  try {
    if (!lexicon_manager_ || !handle_factory_) {
      LV_ERROR("Lorvane::TerminateLexiconEngines failed with lexicon_manager_ {} or handle_factory_ {} is null",
               NullText(lexicon_manager_.get()), NullText(handle_factory_.get()));
      return;
    }
    LV_DEBUG("Lorvane::TerminateLexiconEngines");
    const auto failures = lexicon_manager_->ReleaseHandles(
        [this](LEXICON_INFO* lexicon) { handle_factory_->ReleaseLexiconHandle(lexicon); });
    for (const ReleaseFailure& failure : failures) {
      LV_ERROR("Lorvane::TerminateLexiconEngines failed for lexicon '{}' with exception {}", failure.key,
               failure.message);
    }
  } catch (const std::exception& e) {
    LV_ERROR("Lorvane::TerminateLexiconEngines failed with exception {}", e.what());
  }
}

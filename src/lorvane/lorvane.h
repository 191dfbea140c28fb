// The one process-wide object behind the plug-in exports. It owns the speech
// core's components, connects them at start-up, takes them apart in reverse
// at shut-down, and forwards speech commands to the speech engine, converting
// attributes between percentages and engine values on the way.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "handle_factory.h"
#include "resource_managing/lexicon_manager.h"
#include "resource_managing/voice_manager.h"
#include "speech_engine.h"

class Lorvane {
 public:
  // The process-wide object, created on first use, which also tries to
  // initialize the SDK; when that fails, Initialize tries again. Must not be
  // called once IsDestroyed() is true.
  static Lorvane& Instance();
  // True once the process-wide object has been destroyed (at unload or exit);
  // the load/unload hook asks this before it touches the object.
  static bool IsDestroyed();
  // True while the process-wide object exists.
  static bool Exists();

  ~Lorvane();
  Lorvane(const Lorvane&) = delete;
  Lorvane& operator=(const Lorvane&) = delete;

  // Discovers lexicons and voices, gives each an SDK handle and starts the
  // speech engine on the first voice whose engine loads. Voices the SDK
  // refuses are dropped with an error; throws std::exception when no voice
  // is usable or the SDK cannot start.
  void Initialize(const std::string& voices_directory);
  // Releases every handle, destroys the components and forgets the host's
  // callback. Never throws.
  void Terminate();
  // True between a successful Initialize and Terminate.
  bool IsReady() const;

  void ChangeVoice(const std::string& voice_name);
  // Kept here, so that it outlives every speech engine and reaches each new
  // one; needs no SDK. A non-null callback is called with 0 before return.
  void SetCallback(IndexCallback callback);
  int Speak(std::string text);
  int Stop();
  int Pause();
  int Resume();
  // Percentages; GetAttribute throws NxapiException when the SDK refuses.
  int GetAttribute(int flag);
  int SetAttribute(int flag, int percentage);

  // Read-only views for hosts of the core itself (tests, tools).
  const VoiceManager* voices() const { return voice_manager_.get(); }
  const LexiconManager* lexicons() const { return lexicon_manager_.get(); }

 private:
  Lorvane();

  std::unique_ptr<SpeechEngine> MakeSpeechEngine() const;
  void CreateMissingMembers();
  void SetupLexiconEngines();
  void SetupVoiceEngines(const std::string& voices_directory);
  void StartSpeechEngine();
  void RollBack() noexcept;
  void ReleaseComponents() noexcept;
  void TerminateVoiceEngines();
  void TerminateLexiconEngines();

  // The host's callback, handed to every speech engine made here. The speech
  // engines start and stop with the SDK; the host set its callback once.
  std::atomic<IndexCallback> host_callback_{nullptr};
  std::unique_ptr<SpeechEngine> speech_engine_;
  std::unique_ptr<HandleFactory> handle_factory_;
  std::unique_ptr<LexiconManager> lexicon_manager_;
  std::unique_ptr<VoiceManager> voice_manager_;
};

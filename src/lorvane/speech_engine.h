// The speech core's one connection to the SDK for speaking.
//
// It owns the SDK voice handle, binds the current voice's engine and lexicon
// to it, starts and controls speech, and turns SDK events into calls of the
// host's index callback. Speak requests run on one worker thread and host
// callbacks on another, so no host call waits for speech and no host code
// runs on an SDK thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "nxapi/nxapi.h"
#include "utilities/resource_loading/lexicon_loader.h"
#include "utilities/resource_loading/voices_loader.h"
#include "task_worker.h"

// The host's callback: a mark's number, -1 at the end of a request, 0 once
// when it is set.
using IndexCallback = void (*)(int);

class SpeechEngine {
 public:
  // Initializes the SDK with the plug-in directory; throws NxapiException.
  // `callback` is taken over as the host's callback without calling it.
  explicit SpeechEngine(IndexCallback callback = nullptr);
  ~SpeechEngine();
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  // Creates the voice handle, binds `voice` and `lexicon`, configures events
  // and device output and starts the workers. Throws on failure.
  void Initialize(const resource::voice_loader::VoiceResource& voice,
                  const resource::lexicon_loader::LexiconResource& lexicon);
  // Rebinds engine and lexicon for the next request; failures are logged.
  void ChangeVoice(const resource::voice_loader::VoiceResource& voice,
                   const resource::lexicon_loader::LexiconResource& lexicon);

  // Queues `text` (UTF-8, SSML allowed) in place of any unstarted request.
  int Speak(const std::string& text);
  int Stop();
  int Pause();
  int Resume();

  // The engine value of `flag`; throws NxapiException when the SDK refuses.
  int GetAttribute(int flag);
  // 0, -1 for a negative engine value (the SDK is not asked), else the code.
  int SetAttribute(int flag, int engine_value);

  void SetCallback(IndexCallback callback);
  IndexCallback callback() const { return callback_.load(); }

  // Stops the workers (a running task finishes first, queued ones never run)
  // and ends any speech on the handle, waiting for the SDK's synthesis
  // thread. After it nothing on the handle uses an engine or a lexicon.
  void Quiesce();
  // Quiesce, then release the voice handle and exit the SDK.
  void Terminate();

  // The SDK's log lines, forwarded into the plug-in log.
  static void LogCallback(const char* header, const char* message, int level, void* user);

  // True while a voice handle exists (between Initialize and Terminate).
  bool IsReady() const { return handle_ != nullptr; }

 private:
  enum class Control { kStop, kPause, kResume };

  int SampleAudio(const std::string& text);
  int RunControl(Control control);
  void IndexReached(int index);
  void QueueMarkCallback(const std::string& mark_name);
  void QueueEndCallback();
  void StartWorkers();
  void ReleaseSdk();
  void DiscardHandle() noexcept;

  static void EventProc(VOICE_INFO* handle, int id, EVENT_PARAM* param);
  void HandleEvent(VOICE_INFO* handle, int id, const EVENT_PARAM& param);

  VOICE_INFO* handle_ = nullptr;
  ENGINE_INFO* engine_ = nullptr;
  std::atomic<IndexCallback> callback_;
  std::unique_ptr<TaskWorker> speak_worker_;
  std::unique_ptr<TaskWorker> callback_worker_;
  std::mutex mutex_;
  std::atomic<int> last_event_{0};
  bool sdk_initialized_ = false;
};


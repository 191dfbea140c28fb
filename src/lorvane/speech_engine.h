// The speech core's one connection to the SDK for speaking.
//
// It owns the SDK voice handle, binds the current voice's engine and lexicon
// to it, starts and controls speech, and turns SDK events into calls of the
// host's index callback. Speak requests run on one worker thread and host
// callbacks on another, so no host call waits for speech and no host code
// runs on an SDK thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nxapi/nxapi.h"
#include "task_worker.h"
#include "utilities/resource_loading/lexicon_loader.h"
#include "utilities/resource_loading/voices_loader.h"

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
  // Makes `voice` and `lexicon` the ones that requests spoken from now on
  // use; a request made before goes on with the voice it had. A voice whose
  // engine cannot be bound is logged and the current one kept.
  void ChangeVoice(const resource::voice_loader::VoiceResource& voice,
                   const resource::lexicon_loader::LexiconResource& lexicon);

  // Queues `text` (UTF-8, SSML allowed) in place of any unstarted request.
  int Speak(std::string text);
  // Ends what the host asked for so far: the speaking request is stopped, an
  // unstarted one dropped (it still ends with -1), and no mark of either is
  // delivered once Stop has returned.
  int Stop();
  int Pause();
  int Resume();

  // The engine value of `flag`; throws NxapiException when the SDK refuses.
  int GetAttribute(int flag);
  // 0, -1 for a negative engine value (the SDK is not asked), else the code.
  int SetAttribute(int flag, int engine_value);

  void SetCallback(IndexCallback callback);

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

  // Speak requests are numbered in the order the host made them.
  using RequestId = std::uint64_t;

  // A voice as bound to the handle: its engine, its language's lexicon
  // (null when there is none) and its effect.
  struct VoiceBinding {
    std::string name;
    ENGINE_INFO* engine = nullptr;
    LEXICON_INFO* lexicon = nullptr;
    int effect = NXAPI_EFFECT_NONE;
  };

  int SampleAudio(RequestId request, const std::string& text);
  int RunControl(Control control);
  void StopLocked();
  void BindVoice(const VoiceBinding& voice);
  void ApplyPendingVoiceLocked(RequestId request);
  void DropPendingVoices();
  std::optional<VoiceBinding> TakePendingVoice(RequestId request);
  void IndexReached(int index);
  void QueueMarkCallback(const std::string& mark_name);
  void QueueEndCallback();
  void StartWorkers();
  void ReleaseSdk();
  void DiscardHandle() noexcept;

  static void EventProc(VOICE_INFO* handle, int id, EVENT_PARAM* param);
  void HandleEvent(VOICE_INFO* handle, int id, const EVENT_PARAM& param);

  VOICE_INFO* handle_ = nullptr;
  std::atomic<IndexCallback> callback_;
  std::unique_ptr<TaskWorker> speak_worker_;
  std::unique_ptr<TaskWorker> callback_worker_;
  // Held around every SDK call that starts, stops or changes speech on
  // handle_, and guards what is marked "mutex_" below.
  std::mutex mutex_;
  std::atomic<int> last_event_{0};
  bool sdk_initialized_ = false;

  // A voice change the host asked for once `after` was its newest request.
  struct PendingVoice {
    RequestId after = 0;
    VoiceBinding voice;
  };

  // The voice bound to handle_ (mutex_). ChangeVoice never binds while a
  // request may run: the SDK rewrites the handle's engine, rate and code
  // page unlocked, under the feet of the synthesis thread. It leaves the
  // wanted voice here, and the first request made after it binds it once
  // the previous request has been stopped.
  VoiceBinding bound_voice_;
  std::mutex pending_mutex_;
  std::deque<PendingVoice> pending_voices_;  // pending_mutex_, oldest first

  // The newest request Speak accepted.
  std::atomic<RequestId> last_request_{0};
  // The newest request the speak worker took up (mutex_); an accepted one
  // above it has not started.
  RequestId started_through_ = 0;
  // Requests up to this one were ended by Stop: not started if they had not
  // yet, and their marks no longer delivered.
  std::atomic<RequestId> stopped_through_{0};
  // The request the SDK speaks (or spoke last); its events carry marks.
  std::atomic<RequestId> speaking_request_{0};
};

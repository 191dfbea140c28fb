// SpeechEngine: start-up, shut-down and the commands that act on speech.
#include "speech_engine.h"

#include <exception>
#include <stdexcept>

#include "log/log.h"
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "utilities/resource_loading/resource.h"

namespace {

// UTF-8 text that may carry SSML markup (marks included).
constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
// Every event id from 1 to 512.
constexpr int kAllEvents = 1023;
// The SDK passes on its debug, warning, error and fatal lines.
constexpr int kSdkLogThreshold = 2;
constexpr int kSsmlOptionAttribute = NXAPI_ATTR_SSML_OPTION;

// Device output: mono, 16 bits, 22050 Hz, the system's default device.
NXAPI_AUDIO_FORMAT DeviceOutputFormat() {
  NXAPI_AUDIO_FORMAT format{};
  format.nChannels = 1;
  format.nBits = 16;
  format.nSampling = 22050;
  format.nDevice = -1;
  return format;
}

// Shut-down goes on past a failed step, so that the SDK is still exited.
template <typename Step>
void GuardSdkRelease(Step step) noexcept {
  try {
    step();
  } catch (const NxapiException& e) {
    LV_ERROR("SpeechEngine::Terminate: failed: {} (code={})", e.what(), e.code());
  } catch (...) {
  }
}

}  // namespace

SpeechEngine::SpeechEngine(IndexCallback callback) : callback_(callback) {
  LV_INFO("SpeechEngine::SpeechEngine");
  nxapi_wrapper::Init(resource::GetDllLocation());
  sdk_initialized_ = true;
  LV_TRACE("SpeechEngine::SpeechEngine completed");
}

SpeechEngine::~SpeechEngine() {
  Terminate();
  callback_worker_.reset();
  speak_worker_.reset();
}

void SpeechEngine::Initialize(const resource::voice_loader::VoiceResource& voice,
                              const resource::lexicon_loader::LexiconResource& lexicon) {
  LV_INFO("SpeechEngine::Initialize");
  try {
    handle_ = nxapi_wrapper::CreateHandle();
    DropPendingVoices();
    bound_voice_ = VoiceBinding{voice.name, voice.handle, lexicon.handle, voice.effect};
    // Requests that a former handle never got to are not this one's.
    started_through_ = last_request_.load();
    nxapi_wrapper::SetCallback4Log(handle_, &SpeechEngine::LogCallback);
    nxapi_wrapper::SetCallback4LogFilter(handle_, kSdkLogThreshold);
    nxapi_wrapper::SetUserData(handle_, this);
    BindVoice(bound_voice_);
    nxapi_wrapper::SetEvent(handle_, &SpeechEngine::EventProc, kAllEvents);
    nxapi_wrapper::SetOutputAudio(handle_, DeviceOutputFormat());
    nxapi_wrapper::SetAttr(handle_, kSsmlOptionAttribute, 0);
    StartWorkers();
  } catch (const NxapiException& e) {
    LV_ERROR("SpeechEngine::Initialize failed: {} (code={})", e.what(), e.code());
    DiscardHandle();
    throw;
  } catch (const std::exception& e) {
    LV_ERROR("SpeechEngine::Initialize failed with exception: {}", e.what());
    DiscardHandle();
    throw std::runtime_error(e.what());
  }
}

// A half-configured handle would make the engine look ready after a failed
// start; it goes, and the engine is back where the constructor left it.
void SpeechEngine::DiscardHandle() noexcept {
  if (handle_ == nullptr) return;
  GuardSdkRelease([this] { nxapi_wrapper::SetUserData(handle_, nullptr); });
  GuardSdkRelease([this] { nxapi_wrapper::ReleaseHandle(handle_); });
  handle_ = nullptr;
  bound_voice_ = VoiceBinding{};
}

// New workers are in place before the old ones go, so a worker always exists
// once Initialize has got this far. The host's thread wakes the speak worker
// in Speak, and returns sooner when the worker does not take its core.
void SpeechEngine::StartWorkers() {
  auto speak_worker = std::make_unique<TaskWorker>(platform::WakeUp::kYieldsToWaker);
  speak_worker_.swap(speak_worker);
  auto callback_worker = std::make_unique<TaskWorker>();
  callback_worker_.swap(callback_worker);
}

void SpeechEngine::ChangeVoice(const resource::voice_loader::VoiceResource& voice,
                               const resource::lexicon_loader::LexiconResource& lexicon) {
  LV_DEBUG("SpeechEngine::ChangeVoice to '{}'", voice.name);
  if (voice.handle == nullptr) {
    LV_ERROR("ChangeVoice: engine_handle is null for voice '{}'", voice.name);
    return;
  }
  // Only noted here: binding waits for the running request to end, and the
  // host's thread must not wait for speech.
  const RequestId after = last_request_.load();
  std::lock_guard lock(pending_mutex_);
  // A newer change with no request in between replaces the older one.
  while (!pending_voices_.empty() && pending_voices_.back().after == after) pending_voices_.pop_back();
  pending_voices_.push_back(PendingVoice{after, VoiceBinding{voice.name, voice.handle, lexicon.handle, voice.effect}});
  LV_DEBUG("SpeechEngine::ChangeVoice: '{}' speaks the requests made from now on", voice.name);
}

// The newest change made before `request`; it and older ones are used up.
// Changes made after `request` wait for the requests that follow them.
std::optional<SpeechEngine::VoiceBinding> SpeechEngine::TakePendingVoice(RequestId request) {
  std::lock_guard lock(pending_mutex_);
  std::optional<VoiceBinding> wanted;
  while (!pending_voices_.empty() && pending_voices_.front().after < request) {
    wanted = std::move(pending_voices_.front().voice);
    pending_voices_.pop_front();
  }
  return wanted;
}

void SpeechEngine::DropPendingVoices() {
  std::lock_guard lock(pending_mutex_);
  pending_voices_.clear();
}

// The engine first: a lexicon and an effect belong to their voice, so they
// only follow an engine that could be bound. Runs with mutex_ held, or in
// Initialize before any worker exists.
void SpeechEngine::BindVoice(const VoiceBinding& voice) {
  nxapi_wrapper::SetEngineHandle(handle_, voice.engine);
  nxapi_wrapper::SetLexiconHandle(handle_, voice.lexicon);
  nxapi_wrapper::SetEffect(handle_, voice.effect);
}

// Runs between two requests, with mutex_ held and nothing speaking. The SDK
// leaves a handle bound to an engine that failed to load, so a failed change
// binds the previous voice again: the host keeps a voice that speaks.
void SpeechEngine::ApplyPendingVoiceLocked(RequestId request) {
  std::optional<VoiceBinding> wanted = TakePendingVoice(request);
  if (!wanted) return;
  try {
    BindVoice(*wanted);
  } catch (const NxapiException& e) {
    LV_ERROR("SpeechEngine::ChangeVoice to '{}' failed: {} (code={}); '{}' goes on speaking", wanted->name, e.what(),
             e.code(), bound_voice_.name);
    BindVoice(bound_voice_);
    return;
  }
  bound_voice_ = std::move(*wanted);
  LV_INFO("SpeechEngine::ChangeVoice to '{}' complete", bound_voice_.name);
}

int SpeechEngine::Speak(std::string text) {
  LV_INFO("text {}", text);
  LV_DEBUG("SpeechEngine::Speak: text='{}'", text);
  if (!speak_worker_) {
    LV_ERROR("SpeechEngine::Speak: not initialized");
    return -1;
  }
  const RequestId request = ++last_request_;
  // A request that has not started yet is dropped for this one.
  speak_worker_->SubmitReplacingQueued(
      [this, request](const std::string& queued) { return SampleAudio(request, queued); }, std::move(text));
  return 0;
}

int SpeechEngine::SampleAudio(RequestId request, const std::string& text) {
  LV_DEBUG("SpeechEngine::SampleAudio: text='{}'", text);
  last_event_ = 0;
  if (handle_ == nullptr) {
    LV_ERROR("SpeechEngine::SampleAudio: handle_ is null");
    return -1;
  }
  try {
    std::lock_guard lock(mutex_);
    // Taken up by this thread just before a Stop: Stop has ended it already
    // and reported its end.
    if (request <= stopped_through_.load()) {
      LV_DEBUG("SpeechEngine::SampleAudio: request {} was stopped before it started", request);
      return 0;
    }
    started_through_ = request;
    if (text.empty()) {
      // Still the newest request: what speaks ends, and reports its end,
      // before this one does.
      nxapi_wrapper::Stop(handle_);
      QueueEndCallback();
      return 0;
    }
    LV_INFO("text {}", text);
    nxapi_wrapper::Stop(handle_);
    ApplyPendingVoiceLocked(request);
    speaking_request_ = request;
    nxapi_wrapper::Speak(handle_, text, kTextTypeUtf8Ssml);
  } catch (const NxapiException& e) {
    LV_ERROR("SpeechEngine::SampleAudio: Speak failed: {} (code={})", e.what(), e.code());
    // A request refused before its thread started raises no event of its
    // own; without this the host would wait for its end for ever.
    QueueEndCallback();
    return e.code();
  } catch (const std::exception& e) {
    LV_ERROR("SpeechEngine::SampleAudio: Speak failed with exception: {}", e.what());
    QueueEndCallback();
    return -1;
  }
  LV_DEBUG("SpeechEngine::SampleAudio: synthesis complete");
  return 0;
}

int SpeechEngine::Stop() {
  LV_DEBUG("SpeechEngine::Stop");
  return RunControl(Control::kStop);
}

int SpeechEngine::Pause() {
  LV_DEBUG("SpeechEngine::Pause");
  return RunControl(Control::kPause);
}

int SpeechEngine::Resume() {
  LV_DEBUG("SpeechEngine::Resume");
  return RunControl(Control::kResume);
}

int SpeechEngine::RunControl(Control control) {
  try {
    std::lock_guard lock(mutex_);
    switch (control) {
      case Control::kStop:
        StopLocked();
        break;
      case Control::kPause:
        nxapi_wrapper::Pause(handle_);
        break;
      case Control::kResume:
        nxapi_wrapper::Resume(handle_);
        break;
    }
    return 0;
  } catch (const NxapiException& e) {
    switch (control) {
      case Control::kStop:
        LV_ERROR("SpeechEngine::Stop failed: {} (code={})", e.what(), e.code());
        break;
      case Control::kPause:
        LV_ERROR("SpeechEngine::Pause failed: {} (code={})", e.what(), e.code());
        break;
      case Control::kResume:
        LV_ERROR("SpeechEngine::Resume failed: {} (code={})", e.what(), e.code());
        break;
    }
    return e.code();
  }
}

// A host that stops means everything it asked for so far. A request still
// queued, or taken up but not yet handed to the SDK, never starts; it ends
// with -1 all the same, as a request that Stop ends while speaking does, so
// that after Speak and Stop the host sees one end whichever came first.
void SpeechEngine::StopLocked() {
  const RequestId latest = last_request_.load();
  stopped_through_ = latest;
  if (speak_worker_) speak_worker_->Clear();
  if (latest > started_through_) {
    started_through_ = latest;
    QueueEndCallback();
  }
  nxapi_wrapper::Stop(handle_);
}

int SpeechEngine::GetAttribute(int flag) {
  LV_DEBUG("GetAttribute(flag={})", flag);
  try {
    std::lock_guard lock(mutex_);
    const int engine_value = nxapi_wrapper::GetAttr(handle_, flag);
    LV_DEBUG("GetAttribute engine_value={}, for flag={}", engine_value, flag);
    return engine_value;
  } catch (const NxapiException& e) {
    LV_ERROR("GetAttribute failed: {} (code={})", e.what(), e.code());
    throw;
  }
}

int SpeechEngine::SetAttribute(int flag, int engine_value) {
  if (engine_value < 0) return -1;
  LV_DEBUG("SetAttribute engine_value {} for flag={}", engine_value, flag);
  try {
    std::lock_guard lock(mutex_);
    nxapi_wrapper::SetAttr(handle_, flag, engine_value);
    return 0;
  } catch (const NxapiException& e) {
    LV_ERROR("SetAttribute failed: {} (code={})", e.what(), e.code());
    return e.code();
  }
}

void SpeechEngine::SetCallback(IndexCallback callback) {
  LV_INFO("SetCallback: {}", callback != nullptr ? "set" : "cleared");
  callback_ = callback;
  if (callback != nullptr) callback(0);
}

void SpeechEngine::Quiesce() {
  if (speak_worker_) {
    speak_worker_->Stop();
    speak_worker_->Join();
  }
  if (callback_worker_) {
    callback_worker_->Stop();
    callback_worker_->Join();
  }
  if (handle_ == nullptr) return;
  try {
    std::lock_guard lock(mutex_);
    nxapi_wrapper::Stop(handle_);
  } catch (const NxapiException& e) {
    LV_ERROR("SpeechEngine::Stop failed: {} (code={})", e.what(), e.code());
  }
}

void SpeechEngine::Terminate() {
  LV_INFO("SpeechEngine::Terminate");
  if (handle_ == nullptr && !sdk_initialized_) return;
  Quiesce();
  ReleaseSdk();
  handle_ = nullptr;
  DropPendingVoices();
  callback_ = nullptr;
  LV_INFO("SpeechEngine::Terminate complete");
}

// An engine whose Initialize never got a handle still initialized the SDK in
// its constructor; it exits the SDK as well, so that a failed start leaves
// nothing behind for the next one.
void SpeechEngine::ReleaseSdk() {
  DiscardHandle();
  if (sdk_initialized_) {
    sdk_initialized_ = false;
    GuardSdkRelease([] { nxapi_wrapper::Exit(); });
  }
}

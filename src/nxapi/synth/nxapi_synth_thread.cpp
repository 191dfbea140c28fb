// The synthesis thread: start-up, the request's state machine, its end
// events, and the stop handshake with the caller.

#include "synth/nxapi_synth_thread.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <cstdint>
#include <mutex>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "handle/nxapi_events.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"
#include "output/nxapi_device_output.h"
#include "platform/message_queue.h"
#include "ssml/nxapi_ssml_abort.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace {


// Posted by a stopper so that a thread resting between steps (waiting for
// the end of playback) sees the stop at once, not after its pause.
constexpr platform::MessageId kMsgStopRequested = platform::kMessageUser + 0x100;


// A stopper that finds a record being started or stopped by another caller
// waits until that caller is done with it. Every change of a record's phase
// or attachment is announced once the thread lock is released; a stopper
// reads the count under the thread lock, so it cannot miss the change it
// waits for.
class RecordChanges {
 public:
  std::uint64_t Seen() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  void Announce() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  void AwaitAfter(std::uint64_t seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
};

// Built when the library loads, so it outlives everything that stops a
// request: the speech core, made later, stops its requests when it goes.
RecordChanges g_record_changes;

RecordChanges& Changes() { return g_record_changes; }

// Playback is only driven for device output with the playback library there.
bool UsesDevice(const SYNTH_THREAD_INFO* info) {
  return info->pVoice->OutputType == NXAPI_OUTPUT_DEVICE && info->pModules->nxplay.bLinked;
}

// Every way out of the thread's loop closes the request, and only once:
// the engine channel and the request's buffers go back here.
int CloseRequest(SYNTH_THREAD_INFO* info) {
  if (info->bRequestClosed) return 0;
  info->bRequestClosed = true;
  return CloseSynthesize(info->pModules, info->pVoice, static_cast<int>(info->nThreadId));
}

// A failure of the thread's request is also the handle's last error, so a
// caller that missed the failure event can still read it.
void RecordFailure(SYNTH_THREAD_INFO* info, int code) {
  nxapi_set_error(&info->pVoice->errorInfo, code);
}

// One state-machine step, run under the thread lock. Returns true when the loop
// ends; `result` then holds the request's outcome.
bool Step(SYNTH_THREAD_INFO* info, int* result) {
  NXAPI_DLL* modules = info->pModules;
  VOICE_INFO* voice = info->pVoice;
  switch (info->state) {
    case NX_THREAD_INIT: {
      const int init = InitSynthesize(modules, voice, info->nTextType);
      if (init < 0 && nxapi_ssml_stop_pending(voice)) {
        // A stopper ended the parse: the request ends as stopped.
        CloseRequest(info);
        *result = 0;
        return true;
      }
      if (init < 0) {
        RecordFailure(info, init);
        CloseRequest(info);
        info->state = NX_THREAD_INIT;
        *result = init;
        return true;
      }
      info->state = NX_THREAD_SYNTHESIZING;
      return false;
    }
    case NX_THREAD_SYNTHESIZING: {
      const int produced = Synthesize(info, modules, voice);
      if (produced >= 0) return false;
      CloseRequest(info);
      info->state = NX_THREAD_FINISHED;
      *result = produced == -1 ? 0 : produced;
      if (*result < 0) RecordFailure(info, *result);
      // Audio queued for the device: the playback library posts WM_QUIT
      // once the last sample has played.
      return info->bExitWhenDone != 0;
    }
    case NX_THREAD_STOP_REQUESTED:
      if (UsesDevice(info)) {
        modules->nxplay.pause(voice->hPlay);
        NXLOG_T("%s : playback paused for the stop", "SynthesisThreadProc");
      }
      CloseRequest(info);
      return true;
    default:
      return false;
  }
}

// A stopper normally sets the state itself; after NXAPI_Exit it has no lock
// to do so under and only posts, so the thread sets it on its own.
void AskToStop(SYNTH_THREAD_INFO* info) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  info->state = NX_THREAD_STOP_REQUESTED;
}

// Message or step, until the request has ended.
int RunRequest(SYNTH_THREAD_INFO* info) {
  int result = 0;
  for (;;) {
    platform::Message message;
    // No window procedures live here: only WM_QUIT and a stopper's message
    // are acted on.
    if (platform::PeekThreadMessage(&message, true)) {
      if (message.message == platform::kMessageQuit) break;
      if (message.message == kMsgStopRequested) AskToStop(info);
      continue;
    }
    bool finished = false;
    std::int16_t state = 0;
    {
      NxapiLock lock(NXAPI_LOCK_THREAD);
      finished = Step(info, &result);
      state = info->state;
    }
    if (finished) break;
    if (state == NX_THREAD_FINISHED) {
      // All audio is queued: only the player's WM_QUIT or a stopper's
      // message can change anything now, and either ends this wait.
      platform::WaitThreadMessage(platform::kInfinite);
    } else {
      // The next step follows at once; the yield lets a stopper or another
      // handle's step take the thread lock in between.
      std::this_thread::yield();
    }
  }
  // WM_QUIT may come while synthesis still runs: the player ends by itself
  // once it has played all it was given, which an unpaced or fast device
  // reaches between two blocks when no events hold it.
  NxapiLock lock(NXAPI_LOCK_THREAD);
  CloseRequest(info);
  return result;
}

// The thread's last acts. Nothing may touch `info` after the done event
// except bEnded before it: a stopper frees the record once the thread is
// joined, or at once when it stops from the ready event on this thread.
void EndThread(SYNTH_THREAD_INFO* info, int result) {
  VOICE_INFO* voice = info->pVoice;
  if (result < 0) nxapi_raise_event(voice, AUDIO_EVENT_FAILURE, result);
  if (UsesDevice(info)) nxapi_device_close(info, result);
  info->bEnded = true;
  info->hDoneEvent.Set();
  nxapi_raise_event(voice, AUDIO_EVENT_READY_PLAY, 0);
}

// A device that cannot be opened ends the request before any synthesis:
// nothing would ever play, so nothing would end the wait for playback. The
// library has reported the device's error already.
void EndWithoutDevice(SYNTH_THREAD_INFO* info, int result) {
  RecordFailure(info, result);
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    info->state = NX_THREAD_FINISHED;
  }
  info->bEnded = true;
  info->hDoneEvent.Set();
  nxapi_raise_event(info->pVoice, AUDIO_EVENT_READY_PLAY, 0);
}

// `started` tells the creator that the thread runs and its device is open.
// The creator waits on it rather than on the record, which a stopper may
// free as soon as the thread has ended.
std::uint32_t SynthesisThreadProc(SYNTH_THREAD_INFO* info, std::promise<void>& started) {
  const int opened = UsesDevice(info) ? nxapi_device_open(info) : 0;
  started.set_value();
  if (opened != 0) {
    EndWithoutDevice(info, opened);
    return 0;
  }
  EndThread(info, RunRequest(info));
  return 0;
}

// The thread runs under the id it was created with.
bool IsOwnThread(const SYNTH_THREAD_INFO* info) {
  return info->nThreadId == platform::CurrentThreadId();
}

// The thread may stop itself only from its ready event, past its last use
// of the record and the handle (holding no lock, so its creator can still
// mark it running). Inside a step it would wait for itself, and while
// another caller is stopping it, that caller waits for this thread to end.
bool OwnThreadMayWaitToStop(const SYNTH_THREAD_INFO* info) {
  return info->bEnded && info->nPhase != NX_RECORD_STOPPING;
}

// Takes the attached record for stopping. Waits while another caller starts
// or stops it; null when nothing is (or remains) attached, or, with
// `refused` set, when the caller is the thread inside one of its steps.
SYNTH_THREAD_INFO* ClaimForStop(VOICE_INFO* voice, bool* refused) {
  *refused = false;
  for (;;) {
    std::uint64_t seen = 0;
    {
      NxapiLock lock(NXAPI_LOCK_THREAD);
      SYNTH_THREAD_INFO* info = voice->pThread;
      if (info == nullptr) return nullptr;
      // Asked before the phase: a step of the thread may run before its
      // creator marks it running, and the creator waits for this lock.
      if (IsOwnThread(info) && !OwnThreadMayWaitToStop(info)) {
        *refused = true;
        return nullptr;
      }
      if (info->nPhase == NX_RECORD_RUNNING) {
        info->nPhase = NX_RECORD_STOPPING;
        info->state = NX_THREAD_STOP_REQUESTED;
        platform::PostToThread(info->nThreadId, kMsgStopRequested, 0, 0);
        return info;
      }
      seen = Changes().Seen();
    }
    Changes().AwaitAfter(seen);
  }
}

// Takes a record out of the process's list; the caller holds the thread
// lock.
void UnlinkAttached(SYNTH_THREAD_INFO* info) {
  for (SYNTH_THREAD_INFO** link = &g_Process.pAttachedThreads; *link != nullptr; link = &(*link)->pNextAttached) {
    if (*link == info) {
      *link = info->pNextAttached;
      return;
    }
  }
}

// The record is freed only after its thread has ended: joined, or, when the
// stop comes from the thread's own ready event, past its last use of it.
void FreeRecord(VOICE_INFO* voice, SYNTH_THREAD_INFO* info) {
  info->hThread.reset();
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    if (voice->pThread == info) voice->pThread = nullptr;
    UnlinkAttached(info);
  }
  Changes().Announce();
  delete info;
}

}  // namespace

int nxapi_attach_thread_record(VOICE_INFO* voice, NXAPI_DLL* modules, int nTextType,
                               SYNTH_THREAD_INFO** attached) {
  *attached = nullptr;
  if (!nxapi_locks_exist()) return NXAPI_NOT_SUPPORTED_ERROR;  // after NXAPI_Exit
  auto* info = new (std::nothrow) SYNTH_THREAD_INFO();
  if (info == nullptr) return NXAPI_MEMORY_ALLOC_ERROR;
  info->pVoice = voice;
  info->pModules = modules;
  info->nTextType = static_cast<std::int16_t>(nTextType);
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    if (voice->pThread == nullptr) {
      voice->pThread = info;
      info->pNextAttached = g_Process.pAttachedThreads;
      g_Process.pAttachedThreads = info;
      *attached = info;
      return 0;
    }
  }
  delete info;
  return NXAPI_NOT_SUPPORTED_ERROR;
}

void nxapi_detach_thread_record(VOICE_INFO* voice, SYNTH_THREAD_INFO* info) {
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    if (voice->pThread == info) voice->pThread = nullptr;
    UnlinkAttached(info);
  }
  Changes().Announce();
  delete info;
}

// The record is handed over before the thread is let run, so that its
// first step, which holds the thread lock through the SSML parse, starts at
// once and never waits for the creator (nor the creator for it). From then
// on a stopper may claim the record and free it once the thread has ended:
// the creator touches nothing of it after letting the thread run.
int NXAPI_CreateSynthesizeThread(SYNTH_THREAD_INFO* info) {
  platform::Thread* thread = nullptr;
  std::future<void> started;
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    try {
      auto signal = std::make_shared<std::promise<void>>();
      started = signal->get_future();
      info->hThread = platform::Thread::CreateSuspended([info, signal] { return SynthesisThreadProc(info, *signal); });
    } catch (const std::bad_alloc&) {
      info->hThread.reset();
    }
    if (info->hThread == nullptr) {
      NXLOG_E("%s : the synthesis thread can't be created", "NXAPI_CreateSynthesizeThread");
      return NXAPI_NOT_SUPPORTED_ERROR;
    }
    info->nThreadId = info->hThread->Id();
    NXLOG_D("%s (0x%x)", "NXAPI_CreateSynthesizeThread", info->nThreadId);
    thread = info->hThread.get();
    info->nPhase = NX_RECORD_RUNNING;
  }
  Changes().Announce();
  // The thread cannot end, and so the record cannot go, before it is let
  // run here.
  thread->Resume();
  started.wait();
  return 0;
}

bool nxapi_has_thread(const VOICE_INFO* voice) {
  if (!nxapi_locks_exist()) return voice->pThread != nullptr;
  NxapiLock lock(NXAPI_LOCK_THREAD);
  return voice->pThread != nullptr;
}

int nxapi_stop_thread(VOICE_INFO* voice) {
  if (!nxapi_locks_exist()) {
    // NXAPI_Exit ran under a request: without the lock there is no safe
    // handshake, so the record is left alone.
    if (voice->pThread == nullptr) return 0;
    NXLOG_E("%s : the SDK was closed while a request ran", "nxapi_stop_thread");
    return NXAPI_NOT_SUPPORTED_ERROR;
  }
  // Announced before the thread lock is waited for: the thread's first
  // step holds it through the SSML parse, which this ends.
  nxapi_ssml_stop_begin(voice);
  bool refused = false;
  SYNTH_THREAD_INFO* info = ClaimForStop(voice, &refused);
  if (refused) {
    nxapi_ssml_stop_end(voice);
    NXLOG_E("Invalid function call in event thread");
    return NXAPI_NOT_SUPPORTED_ERROR;
  }
  if (info != nullptr) {
    // From the ready event on the thread itself the done event is already
    // set; any other caller waits for it.
    if (!IsOwnThread(info)) PX_WaitForSingleObject(&info->hDoneEvent, platform::kInfinite);
    FreeRecord(voice, info);
  }
  nxapi_ssml_stop_end(voice);
  return 0;
}

void nxapi_stop_all_threads() {
  if (!nxapi_locks_exist()) return;
  // The handles are gathered first: stopping one frees its record, which
  // takes it out of the list.
  std::vector<VOICE_INFO*> voices;
  {
    NxapiLock lock(NXAPI_LOCK_THREAD);
    for (SYNTH_THREAD_INFO* info = g_Process.pAttachedThreads; info != nullptr; info = info->pNextAttached) {
      voices.push_back(info->pVoice);
    }
  }
  for (VOICE_INFO* voice : voices) {
    if (nxapi_stop_thread(voice) != 0) {
      NXLOG_E("%s : a request whose own event callback closes the SDK keeps running", "nxapi_stop_all_threads");
    }
  }
}

int nxapi_stop_attached_thread(VOICE_INFO* voice) {
  if (nxapi_locks_exist()) return nxapi_stop_thread(voice);
  // After NXAPI_Exit nothing else may stop the thread, so no claim is
  // needed; the thread takes the stop from the message alone.
  SYNTH_THREAD_INFO* info = voice->pThread;
  if (info == nullptr) return 0;
  if (IsOwnThread(info) && !info->bEnded) {
    NXLOG_E("Invalid function call in event thread");
    return NXAPI_NOT_SUPPORTED_ERROR;
  }
  NXLOG_W("%s : the SDK was closed while a request ran; waiting for its end", "nxapi_stop_attached_thread");
  platform::PostToThread(info->nThreadId, kMsgStopRequested, 0, 0);
  if (!IsOwnThread(info)) PX_WaitForSingleObject(&info->hDoneEvent, platform::kInfinite);
  FreeRecord(voice, info);
  return 0;
}

int PX_WaitForSingleObject(platform::Event* object, std::uint32_t timeout_ms) {
  const auto started = std::chrono::steady_clock::now();
  const platform::WaitResult result = object->Wait(timeout_ms);
  if (result != platform::WaitResult::kSignalled) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    NXLOG_E("# %s() elapsed time(%.3f), WaitForSingleObject return (%d)", "PX_WaitForSingleObject",
            elapsed.count(), static_cast<int>(result));
  }
  return static_cast<int>(result);
}

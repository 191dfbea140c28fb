// The synthesis thread of an asynchronous request: its record, starting it,
// the stop handshake and waiting for its events.
//
// Ownership rule: a voice handle belongs to one caller at a time. While an
// asynchronous request runs, the only calls another thread may make on the
// handle are NXAPI_Stop / NXAPI_StopSynthesize (and NXAPI_Pause / Resume).
// Attaching and detaching `pThread` happens under the thread lock, so two
// requests racing for one handle, or two stops racing for one thread, end
// with one winner and no shared record freed twice.
#pragma once

#include <cstdint>
#include <memory>

#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "platform/event.h"
#include "platform/thread.h"

// Who holds an attached record right now.
#define NX_RECORD_STARTING 0  // the requesting caller prepares the text and starts the thread
#define NX_RECORD_RUNNING 1   // handed to the thread (it may not run yet); a stop may claim it
#define NX_RECORD_STOPPING 2  // one stopper waits for the thread and will free the record

// One per handle while attached: created by the asynchronous request, freed
// only by a stop (or by releasing the handle), after the thread has ended.
struct SYNTH_THREAD_INFO {
  VOICE_INFO* pVoice = nullptr;
  NXAPI_DLL* pModules = nullptr;           // the thread calls playback through it
  platform::Event hDoneEvent;              // set when the thread's request has ended
  std::unique_ptr<platform::Thread> hThread;
  std::uint32_t nThreadId = 0;             // from creation, before the thread runs: its own id, for messages
  std::int16_t nTextType = 0;
  std::int16_t bExitWhenDone = 1;          // cleared once audio went to the playback library
  // NX_THREAD_* of nxapi_synthesize.h. Read and written only under
  // the thread lock: by the thread's steps (Synthesize may set
  // NX_THREAD_STOP_REQUESTED) and by a stopper.
  std::int16_t state = 0;
  std::int32_t nPlayOpenResult = 0;        // out-value of the playback open

  // Bookkeeping of this implementation, under the thread lock.
  std::int16_t nPhase = NX_RECORD_STARTING;
  bool bRequestClosed = false;             // CloseSynthesize already ran on the thread
  bool bEnded = false;                     // the done event is set; only the thread writes it
  // Next in the process's list of attached records (g_Process), which
  // NXAPI_Exit stops before it tears down; under the thread lock.
  SYNTH_THREAD_INFO* pNextAttached = nullptr;
};

// Attaches a fresh record to `voice` unless one is attached already. On
// success the caller owns the start-up: it either starts the thread with
// NXAPI_CreateSynthesizeThread or gives the record back with
// nxapi_detach_thread_record. Returns 0, NXAPI_NOT_SUPPORTED_ERROR when a
// record is attached, or NXAPI_MEMORY_ALLOC_ERROR.
int nxapi_attach_thread_record(VOICE_INFO* voice, NXAPI_DLL* modules, int nTextType,
                               SYNTH_THREAD_INFO** attached);

// Detaches and frees a record whose thread was never started.
void nxapi_detach_thread_record(VOICE_INFO* voice, SYNTH_THREAD_INFO* info);

// Creates the thread of an attached record, lets it run and waits until it
// has started. 0, or NXAPI_NOT_SUPPORTED_ERROR when no thread can be made
// (the record stays attached for the caller to detach).
int NXAPI_CreateSynthesizeThread(SYNTH_THREAD_INFO* info);

// True when a record is attached to `voice`.
bool nxapi_has_thread(const VOICE_INFO* voice);

// Stops every request that has a thread, for NXAPI_Exit: when it returns,
// their threads have ended and their records are freed (a request whose
// own event callback calls NXAPI_Exit cannot be waited for and is left).
void nxapi_stop_all_threads();

// The stop handshake: asks the attached thread to stop, waits for its end,
// joins it, then detaches and frees the record. Waits while another caller
// is starting or stopping the same record. Returns 0 (also when nothing was
// attached), or NXAPI_NOT_SUPPORTED_ERROR when called from the thread's own
// buffer events, where waiting for the thread would wait for itself.
int nxapi_stop_thread(VOICE_INFO* voice);

// For releasing a handle: stops any attached thread, waits for its end and
// frees its record, also after NXAPI_Exit. Returns 0, or
// NXAPI_NOT_SUPPORTED_ERROR from inside the thread's own steps, where the
// handle is still in use.
int nxapi_stop_attached_thread(VOICE_INFO* voice);

// Waits for `object` up to `timeout_ms` (platform::kInfinite: no limit).
// Returns the wait result's number (0 signalled, 258 timed out); any other
// outcome is logged with the time spent.
int PX_WaitForSingleObject(platform::Event* object, std::uint32_t timeout_ms);

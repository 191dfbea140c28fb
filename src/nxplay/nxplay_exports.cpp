// The entry points that open, drive and close players (NXPlay_Play has its
// own file). No exception leaves the library: each entry point turns one
// into its error result.
#include <memory>

#include "nxapi/nxapi_errors.h"
#include "nxplay_exports.h"
#include "nxplay_internal.h"
#include "nxplay_log.h"
#include "platform/message_queue.h"

namespace {

static_assert(NXPLAY_OPEN_ERROR_TABLE_FULL == platform::kWaveAllocated);

void FillSlot(PLAY_THREAD* slot, const PLAY_FORMAT* format, int16_t priority, void* user,
              int32_t notifyThread, int16_t eventMask, NXPLAY_EVENT_CALLBACK callback) {
  slot->format = *format;
  slot->priority = priority;
  slot->user = user;
  slot->eventMask = eventMask;
  slot->callback = callback;
  slot->notifyThread = notifyThread;
}

// Starts the play thread and waits until it has tried to open the device.
// Returns 0 or the error to report.
int32_t StartThread(PLAY_THREAD* slot) {
  slot->hDeath = new (std::nothrow) platform::Event(false);
  slot->hWorkDone = new (std::nothrow) platform::Event(false);
  if (slot->hDeath == nullptr || slot->hWorkDone == nullptr) {
    return platform::kWaveNoMemory;
  }
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    std::unique_ptr<platform::Thread> thread =
        platform::Thread::CreateSuspended([slot] { return nxplay_thread_main(slot); });
    if (thread == nullptr) {
      return platform::kWaveNoMemory;
    }
    slot->threadId = static_cast<int32_t>(thread->Id());
    slot->thread = thread.release();
  }
  slot->thread->Resume();
  const platform::WaitResult wait = slot->hWorkDone->Wait(platform::kInfinite);
  if (wait != platform::WaitResult::kSignalled) {
    NXPLAY_LOG_E("%s : WaitForSingleObject(pThread->hWorkDone, INFINITE) has error = %d",
                 "NXPlay_Open", static_cast<int>(wait));
  }
  slot->hWorkDone->Reset();
  return slot->openResult;
}

int OpenPlayer(const PLAY_FORMAT* format, int16_t priority, void* user, int32_t notifyThread,
               int16_t eventMask, NXPLAY_EVENT_CALLBACK callback, int32_t* error) {
  if (format == nullptr) {
    if (error != nullptr) {
      *error = platform::kWaveInvalidParam;
    }
    return -1;
  }
  PLAY_THREAD* slot = nullptr;
  {
    // One section, so that a concurrent last close cannot uninitialize the
    // library between the two steps.
    platform::CriticalSectionGuard hold(nxplay_lock());
    nxplay_initialize();
    slot = nxplay_take_slot();
  }
  if (slot == nullptr) {
    // Every slot belongs to an open player.
    if (error != nullptr) {
      *error = NXPLAY_OPEN_ERROR_TABLE_FULL;
    }
    return -1;
  }
  FillSlot(slot, format, priority, user, notifyThread, eventMask, callback);
  const int32_t result = StartThread(slot);
  if (result != 0) {
    nxplay_send_event(slot, AUDIO_EVENT_FAILURE, result);
    if (error != nullptr) {
      *error = result;
    }
    nxplay_release_slot(slot);
    return -1;
  }
  nxplay_turns_join(slot);
  return slot->threadId;
}

// Finds the player and posts it a message; `missing` when there is none.
int PostToPlayer(int player, platform::MessageId message, int missing) {
  PLAY_THREAD* slot = nxplay_find_player(player);
  if (slot == nullptr) {
    return missing;
  }
  platform::PostToThread(static_cast<platform::ThreadId>(player), message, 0, 0);
  return 0;
}

int Stop(int player) {
  PLAY_THREAD* slot = nullptr;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    slot = nxplay_find_player(player);
    if (slot == nullptr) {
      return NXPLAY_STOP_ERROR;
    }
    slot->stopRequest = 1;
    ++slot->stopWaiters;
  }
  platform::PostToThread(static_cast<platform::ThreadId>(player), kMsgStop, 0, 0);
  const platform::WaitResult wait = slot->hWorkDone->Wait(platform::kInfinite);
  if (wait != platform::WaitResult::kSignalled) {
    NXPLAY_LOG_E("%s : WaitForSingleObject(pThread->hWorkDone, INFINITE) has error = %d",
                 "NXPlay_Stop", static_cast<int>(wait));
  }
  platform::CriticalSectionGuard hold(nxplay_lock());
  nxplay_queue_discard(slot);
  --slot->stopWaiters;
  return 0;
}

int Close(int player, int32_t exitCode) {
  if (!nxplay_is_initialized()) {
    return NXPLAY_INIT_ERROR;
  }
  PLAY_THREAD* slot = nullptr;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    slot = nxplay_find_player(player);
    if (slot == nullptr) {
      // Typically a player that finished by itself: its host closes it after
      // the WM_QUIT. What it still holds is given back now rather than at
      // the next open, which may never come before the library is unloaded.
      nxplay_reap_finished();
      return NXPLAY_CLOSE_ERROR;
    }
    slot->closing = 1;
  }
  platform::PostToThread(static_cast<platform::ThreadId>(player), platform::kMessageQuit,
                              static_cast<platform::WParam>(static_cast<uint32_t>(exitCode)), 0);
  const platform::WaitResult wait = slot->hDeath->Wait(platform::kInfinite);
  if (wait != platform::WaitResult::kSignalled) {
    NXPLAY_LOG_E("%s : WaitForSingleObject(pThread->hDeath, INFINITE) has error = %d",
                 "NXPlay_Close", static_cast<int>(wait));
  }
  platform::CriticalSectionGuard hold(nxplay_lock());
  if (slot->stopWaiters > 0) {
    // A stop on another thread still waits on this player's events: the
    // slot is reaped, like one that finished by itself, once it is done.
    slot->closing = 0;
    slot->threadId = -1;
    slot->finished = 1;
  } else {
    nxplay_release_slot(slot);
  }
  nxplay_set_uninitialized_if_idle();
  return 0;
}

}  // namespace

int NXPlay_Open(const PLAY_FORMAT* format, int16_t priority, void* user, int32_t notifyThread,
                int16_t eventMask, NXPLAY_EVENT_CALLBACK callback, int32_t* error) {
  try {
    return OpenPlayer(format, priority, user, notifyThread, eventMask, callback, error);
  } catch (...) {
    if (error != nullptr) {
      *error = platform::kWaveNoMemory;
    }
    return -1;
  }
}

int NXPlay_Stop(int player) {
  try {
    return Stop(player);
  } catch (...) {
    return NXPLAY_STOP_ERROR;
  }
}

int NXPlay_Pause(int player) {
  try {
    return PostToPlayer(player, kMsgPause, NXPLAY_PAUSE_ERROR);
  } catch (...) {
    return NXPLAY_PAUSE_ERROR;
  }
}

int NXPlay_Restart(int player) {
  try {
    return PostToPlayer(player, kMsgRestart, NXPLAY_RESTART_ERROR);
  } catch (...) {
    return NXPLAY_RESTART_ERROR;
  }
}

int NXPlay_Close(int player, int32_t exitCode) {
  try {
    return Close(player, exitCode);
  } catch (...) {
    return NXPLAY_CLOSE_ERROR;
  }
}

void NXPlay_InitLogger(NXAPI_LOG_CALLBACK callback, int32_t level, void* user) {
  nxplay_log_install(callback, level, user);
}

void NXPlay_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                  NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  nxplay_memory_install(allocate, allocateZeroed, resize, release);
}

// The player table, the library lock and the slot life cycle.
//
// A slot is taken by NXPlay_Open and given back either by NXPlay_Close or,
// when playback finishes by itself, by the play thread marking it finished.
// A finished slot still owns its thread and events until it is reaped, so
// that no new player can be given the slot while the old thread is ending.
#include "nxplay_internal.h"

PLAY_THREAD g_players[kMaxPlayers];

namespace {

bool g_initialized = false;

// A host that never closes a player which finished by itself leaves its
// thread unjoined until the next open or close. At unload and at process
// exit such players give their threads back; one still playing is left
// alone, as joining it could wait for the end of its audio.
struct FinishedPlayerReaper {
  // Making the lock first has it destroyed after the reaper is done with it.
  FinishedPlayerReaper() { nxplay_lock(); }
  FinishedPlayerReaper(const FinishedPlayerReaper&) = delete;
  FinishedPlayerReaper& operator=(const FinishedPlayerReaper&) = delete;
  ~FinishedPlayerReaper() { nxplay_reap_finished(); }
};
const FinishedPlayerReaper g_reaper;

void ClearSlot(PLAY_THREAD* slot) {
  *slot = PLAY_THREAD{};
  slot->threadId = -1;
  slot->heldEntry = -1;  // no entry has been held back yet
}

}  // namespace

// Made when the library is loaded (by the reaper above) and destroyed with
// its statics, after the reaper has joined the players that finished by
// themselves.
platform::CriticalSection& nxplay_lock() {
  static platform::CriticalSection lock;
  return lock;
}

bool nxplay_is_initialized() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  return g_initialized;
}

void nxplay_initialize() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  if (g_initialized) {
    return;
  }
  for (PLAY_THREAD& slot : g_players) {
    nxplay_reap_slot(&slot);
    if (slot.inUse == 0) {
      ClearSlot(&slot);
    }
  }
  nxplay_turns_clear();
  g_initialized = true;
}

void nxplay_set_uninitialized_if_idle() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  for (const PLAY_THREAD& slot : g_players) {
    if (slot.inUse != 0 && slot.finished == 0) {
      return;
    }
  }
  g_initialized = false;
}

PLAY_THREAD* nxplay_take_slot() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  for (PLAY_THREAD& slot : g_players) {
    nxplay_reap_slot(&slot);
    if (slot.inUse == 0) {
      ClearSlot(&slot);
      slot.inUse = 1;
      return &slot;
    }
  }
  return nullptr;
}

PLAY_THREAD* nxplay_find_player(int player) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  for (PLAY_THREAD& slot : g_players) {
    if (slot.inUse != 0 && slot.finished == 0 && slot.closing == 0 && slot.threadId == player &&
        player != -1) {
      return &slot;
    }
  }
  return nullptr;
}

// The finished thread takes the lock no more once it has marked its slot,
// so joining it here, under the lock, cannot wait for the lock.
void nxplay_reap_slot(PLAY_THREAD* slot) {
  if (slot->inUse == 0 || slot->finished == 0 || slot->stopWaiters > 0) {
    return;
  }
  nxplay_release_slot(slot);
}

void nxplay_reap_finished() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  for (PLAY_THREAD& slot : g_players) {
    nxplay_reap_slot(&slot);
  }
}

void nxplay_release_slot(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  if (slot->thread != nullptr) {
    slot->thread->Join();
    delete slot->thread;
  }
  delete slot->hDeath;
  delete slot->hWorkDone;
  nxplay_queue_discard(slot);
  nxplay_pages_discard(slot);
  ClearSlot(slot);
}

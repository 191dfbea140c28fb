
/*
 * Implements the lock table: start-up creates one critical section per NXAPI_LOCK, exit deletes
 * them, and NxapiLock enters and leaves one for its scope. Each thread counts how deep it holds
 * each lock. Entering a lock for the first time while a lock further down the order is held is
 * counted and logged, and aborts when NXAPI_LOCK_ORDER_FATAL is defined. A guard built while the
 * table is absent holds nothing, and its destructor leaves nothing.
 */
#include "base/nxapi_locks.h"

#include <atomic>
#include <cstdlib>

#include "base/nxapi_log.h"
#include "platform/critical_section.h"

namespace {

constexpr const char* kLockNames[NXAPI_LOCK_COUNT] = {
    "thread", "ssml", "engine list", "voice list", "user dictionary", "engine", "resampler",
};

// Written by start-up and exit only, while no other SDK thread runs.
platform::CriticalSection* g_Locks[NXAPI_LOCK_COUNT];

std::atomic<int> g_nOrderViolations{0};

// How deep the calling thread holds each lock (re-entry counts).
thread_local int t_HeldDepth[NXAPI_LOCK_COUNT];

// The deepest lock the thread holds below `id` in the order, or -1.
int HeldBelow(NXAPI_LOCK id) {
  // Scans from the last lock up toward id. For example, a thread holding the engine lock (5) that
  // takes the ssml lock (1) gets 5 back.
  for (int deeper = NXAPI_LOCK_COUNT - 1; deeper > id; --deeper) {
    if (t_HeldDepth[deeper] > 0) return deeper;
  }
  return -1;
}

void ReportOutOfOrder(NXAPI_LOCK id, int held) {
  g_nOrderViolations.fetch_add(1, std::memory_order_relaxed);
  NXLOG_E("lock order: the %s lock is taken while the %s lock is held", kLockNames[id], kLockNames[held]);
#if defined(NXAPI_LOCK_ORDER_FATAL)
  std::abort();
#endif
}

}  // namespace

void nxapi_locks_create() {
  for (platform::CriticalSection*& lock : g_Locks) {
    if (lock == nullptr) lock = new platform::CriticalSection;
  }
}

void nxapi_locks_destroy() {
  for (platform::CriticalSection*& lock : g_Locks) {
    delete lock;
    lock = nullptr;
  }
}

bool nxapi_locks_exist() { return g_Locks[NXAPI_LOCK_THREAD] != nullptr; }

NxapiLock::NxapiLock(NXAPI_LOCK id) : id_(id), held_(g_Locks[id] != nullptr) {
  if (!held_) return;
  // Only the first entry is checked, so re-entering a held lock is never reported, even while
  // deeper locks are held.
  if (t_HeldDepth[id] == 0) {
    if (const int held = HeldBelow(id); held >= 0) ReportOutOfOrder(id, held);
  }
  g_Locks[id]->Enter();
  ++t_HeldDepth[id];
}

NxapiLock::~NxapiLock() {
  if (!held_) return;
  --t_HeldDepth[id_];
  g_Locks[id_]->Leave();
}

int nxapi_lock_order_violations() { return g_nOrderViolations.load(std::memory_order_relaxed); }

bool nxapi_lock_held(NXAPI_LOCK id) { return t_HeldDepth[id] > 0; }

// Handles: initialization and shutdown, opening and closing. The library
// lock guards the user count and the in-use flags; processing a buffer takes
// no lock, as a handle is used by one thread at a time.
//
// Initialization is counted. Every user (a wrapper handle, a file job, a
// native caller) adds itself with VEAPI_INIT and removes itself with
// VEAPI_EXIT; only the last one out closes the handles that are still open,
// so one voice ending its effect never ends another voice's.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "effect_codec.h"
#include "effect_context.h"
#include "effect_errors.h"
#include "effect_exports.h"
#include "effect_handles.h"
#include "effect_presets.h"

namespace nxeffect {
namespace {

// Hosts write the custom fields by offset.
static_assert(offsetof(VEAPI_HANDLE, inUse) == 0);
static_assert(offsetof(VEAPI_HANDLE, input) == 8);
static_assert(offsetof(VEAPI_HANDLE, inputLength) == 16);
static_assert(offsetof(VEAPI_HANDLE, pitchFactor) == 20);
static_assert(offsetof(VEAPI_HANDLE, durationFactor) == 24);
static_assert(offsetof(VEAPI_HANDLE, reverbFactor) == 28);
static_assert(offsetof(VEAPI_HANDLE, samplingRate) == 32);
static_assert(offsetof(VEAPI_HANDLE, echoType) == 36);
static_assert(offsetof(VEAPI_HANDLE, feedbackEchoType) == 40);
static_assert(offsetof(VEAPI_HANDLE, modulatedDelayType) == 44);
static_assert(offsetof(VEAPI_HANDLE, shaperType) == 48);
static_assert(offsetof(VEAPI_HANDLE, vibratoType) == 52);
static_assert(offsetof(VEAPI_HANDLE, tremoloType) == 56);
static_assert(offsetof(VEAPI_HANDLE, sweptDelayType) == 60);
static_assert(offsetof(VEAPI_HANDLE, pitchSweep) == 64);
static_assert(offsetof(VEAPI_HANDLE, doubleVoice) == 68);
static_assert(offsetof(VEAPI_HANDLE, outputLength) == 72);
static_assert(offsetof(VEAPI_HANDLE, contextIndex) == 76);
static_assert(offsetof(VEAPI_HANDLE, encoding) == 80);
static_assert(offsetof(VEAPI_HANDLE, customEchoDelay) == 84);
static_assert(offsetof(VEAPI_HANDLE, customEchoGain) == 88);
static_assert(offsetof(VEAPI_HANDLE, customFeedbackEchoDelay) == 92);
static_assert(offsetof(VEAPI_HANDLE, customFeedbackEchoGain) == 96);
static_assert(offsetof(VEAPI_HANDLE, customVibratoRate) == 100);
static_assert(offsetof(VEAPI_HANDLE, customVibratoDepth) == 104);
static_assert(offsetof(VEAPI_HANDLE, customTremoloFloor) == 108);
static_assert(offsetof(VEAPI_HANDLE, customTremoloRate) == 112);
static_assert(sizeof(VEAPI_HANDLE) == 120);

std::mutex g_lock;
int g_users = 0;  // under g_lock
// Written under g_lock; read without it by the buffer call.
std::atomic<bool> g_initialized{false};
VEAPI_HANDLE g_handles[VEAPI_MAX_HANDLES];
// Which handles are open, as the library knows it. A handle's in-use flag
// mirrors this for callers, but a caller can write it, and a context must
// never be used or built twice because of such a write.
std::atomic<bool> g_open[VEAPI_MAX_HANDLES];

bool IsValidRate(float rate) { return std::isfinite(rate) && rate > 0.0f; }

// The first free handle, claimed with its context ready; -1 with errno set
// when there is none or memory is short. Called under g_lock.
int ClaimHandle(float samplingRate, int32_t encoding) {
  for (int index = 0; index < VEAPI_MAX_HANDLES; ++index) {
    if (g_open[index].load()) continue;
    if (!OpenContext(index, samplingRate, encoding)) {
      errno = kErrnoNoMemory;
      return -1;
    }
    g_open[index].store(true);
    g_handles[index].inUse = 1;
    return index;
  }
  errno = kErrnoNoFreeHandle;
  return -1;
}

// Called under g_lock, for an open handle.
void ReleaseHandle(int index) {
  CloseContext(index);
  g_open[index].store(false);
  g_handles[index].inUse = 0;
}

VEAPI_HANDLE* OpenHandle(int32_t preset, float samplingRate, int32_t encoding) {
  if (!g_initialized.load()) {
    errno = kErrnoNotOpen;
    return nullptr;
  }
  if (!IsValidPreset(preset) || !IsValidEncoding(encoding) || !IsValidRate(samplingRate)) {
    errno = kErrnoBadArgument;
    return nullptr;
  }
  int index = -1;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_initialized.load()) {
      errno = kErrnoNotOpen;
      return nullptr;
    }
    index = ClaimHandle(samplingRate, encoding);
  }
  if (index < 0) return nullptr;
  ApplyPreset(g_handles[index], preset, samplingRate, encoding);
  errno = kErrnoOk;
  return &g_handles[index];
}

int CloseHandle(VEAPI_HANDLE* handle) {
  const int index = HandleIndex(handle);
  if (index < 0) {
    errno = kErrnoBadArgument;
    return -1;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_initialized.load() || !g_open[index].load()) {
    errno = kErrnoNotOpen;
    return -1;
  }
  ReleaseHandle(index);
  errno = kErrnoOk;
  return 0;
}

void AddUser() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_users == 0) {
    for (int index = 0; index < VEAPI_MAX_HANDLES; ++index) {
      g_handles[index].contextIndex = index;
      g_handles[index].inUse = 0;
    }
    g_initialized.store(true);
  }
  ++g_users;
}

void RemoveUser() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_users == 0) return;
  if (--g_users > 0) return;
  for (int index = 0; index < VEAPI_MAX_HANDLES; ++index) {
    if (g_open[index].load()) ReleaseHandle(index);
  }
  g_initialized.store(false);
}

}  // namespace

int HandleIndex(const VEAPI_HANDLE* handle) {
  const auto address = reinterpret_cast<std::uintptr_t>(handle);
  const auto first = reinterpret_cast<std::uintptr_t>(&g_handles[0]);
  if (address < first) return -1;
  const std::uintptr_t offset = address - first;
  if (offset % sizeof(VEAPI_HANDLE) != 0 || offset / sizeof(VEAPI_HANDLE) >= VEAPI_MAX_HANDLES) return -1;
  return static_cast<int>(offset / sizeof(VEAPI_HANDLE));
}

bool IsHandleOpen(int index) { return g_initialized.load() && g_open[index].load(); }

}  // namespace nxeffect

using namespace nxeffect;

void VEAPI_INIT(void) {
  try {
    AddUser();
    errno = kErrnoOk;
  } catch (...) {
    // Only the lock can throw here; the library stays as it was.
    errno = kErrnoNoMemory;
  }
}

VEAPI_HANDLE* VEAPI_OPEN(int32_t preset, float samplingRate, int32_t encoding) {
  try {
    return OpenHandle(preset, samplingRate, encoding);
  } catch (...) {
    errno = kErrnoNoMemory;
    return nullptr;
  }
}

int VEAPI_CLOSE(VEAPI_HANDLE* handle) {
  if (handle == nullptr) {
    errno = kErrnoBadArgument;
    return -1;
  }
  try {
    return CloseHandle(handle);
  } catch (...) {
    errno = kErrnoNoMemory;
    return -1;
  }
}

void VEAPI_EXIT(void) {
  try {
    RemoveUser();
  } catch (...) {
    // The lock could not be taken: nothing was changed.
  }
}


#include "audio/nxapi_effect.h"

#include <cstring>

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"

void* nxapi_effect_open(const NXEFFECT_DLL& effect, int effectId, int rate) {
  if (!effect.bLinked || effect.open == nullptr || effect.getBuffer == nullptr) return nullptr;
  NxapiLock lock(NXAPI_LOCK_FRAME);
  return effect.open(effectId, rate);
}

int nxapi_effect_apply(const NXEFFECT_DLL& effect, void* handle, char** frame, int bytes, bool grow) {
  if (handle == nullptr) return bytes;
  NxapiLock lock(NXAPI_LOCK_FRAME);
  char* processed = nullptr;
  const int n = effect.getBuffer(handle, *frame, bytes, &processed);
  NXLOG_D("ToEffect = %d, %d, %d, %d", n, bytes, 0, 0);
  int result = bytes;
  if (n >= 1 && processed != nullptr) {
    if (!grow) {
      std::memcpy(*frame, processed, static_cast<std::size_t>(n));
      result = n;
    } else if (void* grown = nx_realloc(*frame, static_cast<std::size_t>(n)); grown != nullptr) {
      *frame = static_cast<char*>(grown);
      std::memcpy(*frame, processed, static_cast<std::size_t>(n));
      result = n;
    }
  }
  if (processed != nullptr) effect.free(processed);
  return result;
}

void nxapi_effect_close(const NXEFFECT_DLL& effect, void** handle) {
  if (*handle == nullptr) return;
  if (effect.bLinked && effect.close != nullptr) {
    NxapiLock lock(NXAPI_LOCK_FRAME);
    effect.close(*handle);
  }
  *handle = nullptr;
}

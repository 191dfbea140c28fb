/*
 * Wraps the effect module's open, buffer and close entry points. nxapi_effect_open gives a handle,
 * and nxapi_effect_apply runs one frame through it and copies the output back over the frame,
 * first growing the caller's buffer through the SDK allocator when the output is longer.
 * nxapi_effect_close ends the handle and nulls it.
 */
#include "audio/nxapi_effect.h"

#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "nxapi/nxapi_errors.h"

void* nxapi_effect_open(const NXEFFECT_DLL& effect, int effectId, int rate) {
  // getBuffer is required here because nxapi_effect_apply calls it without a check on any non-null
  // handle.
  if (!effect.bLinked || effect.open == nullptr || effect.getBuffer == nullptr) return nullptr;
  return effect.open(effectId, rate);
}

namespace {

// Makes *buffer hold at least `needed` bytes, keeping its contents.
bool EnsureRoom(char** buffer, int* room, int needed) {
  if (needed <= *room) return true;
  // On failure the old buffer and *room stay as they were.
  void* grown = nx_realloc(*buffer, static_cast<std::size_t>(needed));
  if (grown == nullptr) return false;
  *buffer = static_cast<char*>(grown);
  *room = needed;
  return true;
}

}  // namespace

int nxapi_effect_apply(const NXEFFECT_DLL& effect, void* handle, char** buffer, int* room, int at, int bytes) {
  if (handle == nullptr || bytes <= 0) return bytes;
  char* processed = nullptr;
  const int n = effect.getBuffer(handle, *buffer + at, bytes, &processed);
  NXLOG_D("ToEffect = %d, %d, %d, %d", n, bytes, at, *room);
  int result = bytes;
  if (n >= 1 && processed != nullptr) {
    // An effect that lengthens speech (duration factors above 1) may return
    // more than the frame's room; the buffer grows rather than overflows.
    if (n > *room - at && !EnsureRoom(buffer, room, at + n)) {
      NXLOG_E("memory alloc error");
      result = NXAPI_MEMORY_ALLOC_ERROR;
    } else {
      // With *room 6000, at 4000 and n 3000, only 2000 bytes are left, so the buffer first grows
      // to 7000 before this copy.
      std::memcpy(*buffer + at, processed, static_cast<std::size_t>(n));
      result = n;
    }
  }
  // The module's output is released on every path, including the allocation error.
  if (processed != nullptr && effect.free != nullptr) effect.free(processed);
  return result;
}

void nxapi_effect_close(const NXEFFECT_DLL& effect, void** handle) {
  if (*handle == nullptr) return;
  // The handle is cleared even when the module is not linked, so it is never closed twice.
  if (effect.bLinked && effect.close != nullptr) effect.close(*handle);
  *handle = nullptr;
}

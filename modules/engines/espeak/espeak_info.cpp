/*
 * Answers the engine's information queries: either the build date as a zero-padded text block, or
 * one integer from the engine's fixed ranges for sampling rate, pitch, speed, volume and pause.
 * The id is checked before the buffer, so an unknown id reports unsupported even when no buffer is
 * given.
 */
#include "espeak_info.h"

#include <cstring>

#include "engine/nx_engine.h"
#include "espeak_engine.h"

namespace {

// Maps an id to its constant, or returns false for any id it does not list; the build date never
// reaches it.
bool RangeValue(int id, int* value) {
  switch (id) {
    case NX_TTSINFO_SAMPLING_RATE: *value = ESPEAK_RATE; return true;
    case NX_TTSINFO_PITCH_MAX: *value = ESPEAK_PITCH_MAX; return true;
    case NX_TTSINFO_PITCH_DEFAULT: *value = ESPEAK_PITCH_DEFAULT; return true;
    case NX_TTSINFO_PITCH_MIN: *value = ESPEAK_PITCH_MIN; return true;
    case NX_TTSINFO_SPEED_MAX: *value = ESPEAK_SPEED_MAX; return true;
    case NX_TTSINFO_SPEED_DEFAULT: *value = ESPEAK_SPEED_DEFAULT; return true;
    case NX_TTSINFO_SPEED_MIN: *value = ESPEAK_SPEED_MIN; return true;
    case NX_TTSINFO_VOLUME_MAX: *value = ESPEAK_VOLUME_MAX; return true;
    case NX_TTSINFO_VOLUME_DEFAULT: *value = ESPEAK_VOLUME_DEFAULT; return true;
    case NX_TTSINFO_VOLUME_MIN: *value = ESPEAK_VOLUME_MIN; return true;
    case NX_TTSINFO_PAUSE_MAX: *value = ESPEAK_PAUSE_MAX; return true;
    case NX_TTSINFO_PAUSE_DEFAULT: *value = ESPEAK_PAUSE_DEFAULT; return true;
    case NX_TTSINFO_PAUSE_MIN: *value = ESPEAK_PAUSE_MIN; return true;
    default: return false;
  }
}

}  // namespace

int espeak_info_answer(int id, int* out, int size) {
  if (id == NX_TTSINFO_BUILD_DATE) {
    if (out == nullptr || size < NX_TTSINFO_BUILD_DATE_SIZE) return ESPEAK_ERR_BUFFER;
    char date[NX_TTSINFO_BUILD_DATE_SIZE] = {};
    // strncpy leaves the last byte zero, so the copied block always ends in a zero even when the
    // date text would fill it. The whole block, padding included, goes to out.
    std::strncpy(date, ESPEAK_BUILD_DATE, sizeof date - 1);
    std::memcpy(out, date, sizeof date);
    return 0;
  }
  int value = 0;
  if (!RangeValue(id, &value)) return ESPEAK_ERR_UNSUPPORTED;
  if (out == nullptr || size < static_cast<int>(sizeof(int))) return ESPEAK_ERR_BUFFER;
  *out = value;
  return 0;
}

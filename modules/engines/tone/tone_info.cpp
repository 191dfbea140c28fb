/*
 * Answers an info query by id. The sampling rate is answered from rate first; after that, an
 * injected result in config replaces the answer to every other id. Next come the build date, then
 * the twelve range values found by offset from NX_TTSINFO_PITCH_MAX. Any other id is unsupported.
 */
#include "tone_info.h"

#include <cstring>

#include "engine/nx_engine.h"
#include "tone_engine.h"

namespace {

// Ids 11 to 22: maximum, default and minimum of pitch, speed, volume, pause.
constexpr int kRangeValues[] = {
    TONE_PITCH_MAX,  TONE_PITCH_DEFAULT,  TONE_PITCH_MIN,  TONE_SPEED_MAX, TONE_SPEED_DEFAULT, TONE_SPEED_MIN,
    TONE_VOLUME_MAX, TONE_VOLUME_DEFAULT, TONE_VOLUME_MIN, TONE_PAUSE_MAX, TONE_PAUSE_DEFAULT, TONE_PAUSE_MIN,
};
// Keeps the table in step with the ids from NX_TTSINFO_PITCH_MAX to NX_TTSINFO_PAUSE_MIN.
static_assert(sizeof kRangeValues / sizeof kRangeValues[0] == NX_TTSINFO_PAUSE_MIN - NX_TTSINFO_PITCH_MAX + 1,
              "one value per range id");

int WriteNumber(int value, int* out, int size) {
  // A null or too small output is TONE_ERR_BUFFER.
  if (out == nullptr || size < static_cast<int>(sizeof(int))) return TONE_ERR_BUFFER;
  std::memcpy(out, &value, sizeof value);
  return 0;
}

int WriteBuildDate(int* out, int size) {
  if (out == nullptr || size < NX_TTSINFO_BUILD_DATE_SIZE) return TONE_ERR_BUFFER;
  // Zero-filled, so the date is padded with zeros to the full field.
  char text[NX_TTSINFO_BUILD_DATE_SIZE] = {};
  static_assert(sizeof TONE_BUILD_DATE <= sizeof text, "the build date must fit its field");
  std::memcpy(text, TONE_BUILD_DATE, sizeof TONE_BUILD_DATE);
  std::memcpy(out, text, sizeof text);
  return 0;
}

}  // namespace

int tone_info_answer(int id, int32_t rate, const ToneConfig* config, int* out, int size) {
  // Answered before the injected result, so the rate is never replaced.
  if (id == NX_TTSINFO_SAMPLING_RATE) return WriteNumber(rate, out, size);
  if (config != nullptr && config->hasInfoResult) return config->infoResult;
  if (id == NX_TTSINFO_BUILD_DATE) return WriteBuildDate(out, size);
  if (id >= NX_TTSINFO_PITCH_MAX && id <= NX_TTSINFO_PAUSE_MIN) {
    return WriteNumber(kRangeValues[id - NX_TTSINFO_PITCH_MAX], out, size);
  }
  return TONE_ERR_UNSUPPORTED;
}

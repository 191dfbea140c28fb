// Mixing: NXSave_Mix_Pcm16 and NXSave_Mix_Pcm08 add a source into a
// destination, the source scaled by `level` percent (100 leaves it as it
// is, 0 silences it), saturating instead of wrapping. Counts are samples;
// min(destinationCount, sourceCount) samples are mixed and that count is
// returned. Null pointers with a positive count, negative counts and
// negative levels are refused and leave the destination untouched.
#include <cstdint>

#include "nxapi/nxapi_platform.h"
#include "nxsave_contract.h"

namespace {

constexpr int64_t kFullLevel = 100;

int64_t Saturate(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : (value > high ? high : value);
}

// Scaled source, rounded half away from zero.
int64_t Scale(int64_t sample, int level) {
  const int64_t product = sample * level;
  return product >= 0 ? (product + kFullLevel / 2) / kFullLevel
                      : -((-product + kFullLevel / 2) / kFullLevel);
}

int MixCount(const void* destination, const void* source, int destinationCount, int sourceCount,
             int level) {
  if (destinationCount < 0 || sourceCount < 0 || level < 0) return NXSAVE_ERROR_ARGUMENT;
  const int count = destinationCount < sourceCount ? destinationCount : sourceCount;
  if (count > 0 && (destination == nullptr || source == nullptr)) return NXSAVE_ERROR_ARGUMENT;
  return count;
}

}  // namespace

NXAPI_EXPORT int NXSave_Mix_Pcm16(int16_t* destination, const int16_t* source,
                                  int destinationCount, int sourceCount, int level) {
  const int count = MixCount(destination, source, destinationCount, sourceCount, level);
  for (int i = 0; i < count; ++i) {
    const int64_t mixed = destination[i] + Scale(source[i], level);
    destination[i] = static_cast<int16_t>(Saturate(mixed, INT16_MIN, INT16_MAX));
  }
  return count;
}

// Unsigned 8-bit samples are centred on 128; mixing works on the offsets.
NXAPI_EXPORT int NXSave_Mix_Pcm08(uint8_t* destination, const uint8_t* source,
                                  int destinationCount, int sourceCount, int level) {
  const int count = MixCount(destination, source, destinationCount, sourceCount, level);
  for (int i = 0; i < count; ++i) {
    const int64_t mixed = (destination[i] - 128) + Scale(source[i] - 128, level);
    destination[i] = static_cast<uint8_t>(Saturate(mixed, -128, 127) + 128);
  }
  return count;
}

// G.711 mu-law and A-law and unsigned 8-bit encoders.
#include "nxsave_codecs.h"

namespace {

constexpr int kMuLawBias = 0x84;
constexpr int kMuLawClip = 32635;

// Position of the highest set bit of a positive value.
int HighestBit(int value) {
  int bit = -1;
  while (value != 0) {
    value >>= 1;
    ++bit;
  }
  return bit;
}

}  // namespace

uint8_t nxsave_mulaw_encode(int16_t sample) {
  int magnitude = sample;
  const int sign = magnitude < 0 ? 0x80 : 0;
  if (magnitude < 0) magnitude = -magnitude;
  if (magnitude > kMuLawClip) magnitude = kMuLawClip;
  magnitude += kMuLawBias;
  // The bias puts the value at or above bit 7, so the segment is 0 to 7.
  const int segment = HighestBit(magnitude) - 7;
  const int mantissa = (magnitude >> (segment + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (segment << 4) | mantissa));
}

uint8_t nxsave_alaw_encode(int16_t sample) {
  int value = sample >> 3;  // A-law works on 13 bits
  int mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    value = -value - 1;
  }
  // Segment 0 and 1 share the step of 2; above, each segment doubles it.
  const int segment = value < 0x20 ? 0 : HighestBit(value) - 4;
  if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int shift = segment < 2 ? 1 : segment;
  const int code = (segment << 4) | ((value >> shift) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

uint8_t nxsave_u8_encode(int16_t sample) {
  // Rounded to the nearest 8-bit level rather than truncated.
  int value = (sample + 128) >> 8;
  if (value > 127) value = 127;
  return static_cast<uint8_t>(value + 128);
}

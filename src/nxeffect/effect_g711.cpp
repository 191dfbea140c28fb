#include "effect_g711.h"

#include <algorithm>

namespace nxeffect {
namespace {

constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kSegmentMask = 0x70;
constexpr int kSegmentShift = 4;
constexpr uint8_t kMantissaMask = 0x0F;

// A-law codes are sent with the even bits inverted.
constexpr uint8_t kALawInversion = 0x55;
// Mu-law works on magnitude + bias, so that every segment starts at a power of two.
constexpr int kMuLawBias = 0x84;
constexpr int kMuLawClip = 32635;  // largest magnitude that still fits once biased

template <uint8_t (*Compress)(int16_t)>
void BuildTable(CompressTable& table) {
  for (int value = INT16_MIN; value <= INT16_MAX; ++value) {
    const auto sample = static_cast<int16_t>(value);
    table[static_cast<uint16_t>(sample)] = Compress(sample);
  }
}

}  // namespace

int16_t ALawExpand(uint8_t code) {
  const uint8_t bits = code ^ kALawInversion;
  const int segment = (bits & kSegmentMask) >> kSegmentShift;
  int magnitude = (bits & kMantissaMask) << 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    magnitude = (magnitude + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((bits & kSignBit) != 0 ? magnitude : -magnitude);
}

uint8_t ALawCompress(int16_t sample) {
  // A-law quantizes 13 bits; negative values use their one's complement.
  int magnitude = sample >> 3;
  uint8_t inversion = kALawInversion | kSignBit;
  if (magnitude < 0) {
    inversion = kALawInversion;
    magnitude = -magnitude - 1;
  }
  int segment = 0;
  while (segment < 7 && magnitude > (32 << segment) - 1) ++segment;
  const int mantissa = (segment < 2 ? magnitude >> 1 : magnitude >> segment) & kMantissaMask;
  return static_cast<uint8_t>(((segment << kSegmentShift) | mantissa) ^ inversion);
}

void BuildALawTable(CompressTable& table) { BuildTable<ALawCompress>(table); }

int16_t MuLawExpand(uint8_t code) {
  const uint8_t bits = static_cast<uint8_t>(~code);
  const int segment = (bits & kSegmentMask) >> kSegmentShift;
  const int biased = (((bits & kMantissaMask) << 3) + kMuLawBias) << segment;
  return static_cast<int16_t>((bits & kSignBit) != 0 ? kMuLawBias - biased : biased - kMuLawBias);
}

uint8_t MuLawCompress(int16_t sample) {
  int magnitude = sample;
  uint8_t sign = 0;
  if (magnitude < 0) {
    magnitude = -magnitude;
    sign = kSignBit;
  }
  magnitude = std::min(magnitude, kMuLawClip) + kMuLawBias;
  // The segment is the position of the highest set bit above bit 7.
  int segment = 7;
  while (segment > 0 && (magnitude & (0x80 << segment)) == 0) --segment;
  const int mantissa = (magnitude >> (segment + 3)) & kMantissaMask;
  return static_cast<uint8_t>(~(sign | (segment << kSegmentShift) | mantissa));
}

void BuildMuLawTable(CompressTable& table) { BuildTable<MuLawCompress>(table); }

}  // namespace nxeffect

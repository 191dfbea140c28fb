// The five encodings of a handle's input and output bytes, and the coder
// state a handle keeps for them between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effect_adpcm.h"
#include "effect_g711.h"

namespace nxeffect {

struct EncodingState {
  AdpcmState adpcmDecoder;
  AdpcmState adpcmEncoder;
  // The compression tables are built only for a handle that needs one:
  // until then their 64 KiB stay untouched (address space, not memory).
  bool aLawReady = false;
  bool muLawReady = false;
  CompressTable aLaw;
  CompressTable muLaw;
};

bool IsValidEncoding(int32_t encoding);

// Builds what `encoding` needs that is not there yet.
void PrepareEncoding(EncodingState& state, int32_t encoding);

// The number of samples `length` bytes of `encoding` decode to.
std::size_t DecodedSampleCount(int32_t encoding, std::size_t length);

// Decodes `length` bytes into `samples` (resized to DecodedSampleCount).
// A trailing byte that holds no whole 16-bit sample is ignored.
void DecodeSamples(int32_t encoding, EncodingState& state, const uint8_t* bytes, std::size_t length,
                   std::vector<int16_t>& samples);

// The number of bytes `count` samples encode to: with the adaptive code an
// odd last sample is dropped.
std::size_t EncodedLength(int32_t encoding, std::size_t count);

// Encodes `count` samples into `bytes` (resized to EncodedLength). The
// buffer call hands 16-bit samples out as they are and never copies them here.
void EncodeSamples(int32_t encoding, EncodingState& state, const int16_t* samples, std::size_t count,
                   std::vector<uint8_t>& bytes);

}  // namespace nxeffect

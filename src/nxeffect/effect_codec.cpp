/*
 * Converts between 16-bit samples and the byte encodings a handle can use: 8-bit PCM, the two
 * compression-table encodings, the 4-bit adaptive code, and 16-bit PCM copied as is. DecodeSamples
 * and EncodeSamples size their output vector from DecodedSampleCount or EncodedLength, then switch
 * on the encoding. The adaptive code and the table encodings draw on the EncodingState passed in,
 * so the caller keeps one per handle across calls.
 */
#include "effect_codec.h"

#include <cstring>

#include "nxeffect/veapi.h"

namespace nxeffect {
namespace {

constexpr int kPcm8Offset = 128;
constexpr int kPcm8Scale = 256;
constexpr int kNibbleBits = 4;
constexpr uint8_t kNibbleMask = 0x0F;

// Byte 0 gives (0 - 128) * 256 = -32768, and byte 255 gives 127 * 256 = 32512.
int16_t Pcm8Expand(uint8_t byte) { return static_cast<int16_t>((byte - kPcm8Offset) * kPcm8Scale); }

// The result stays in a byte: 32767 / 256 + 128 = 255 and -32768 / 256 + 128 = 0.
uint8_t Pcm8Compress(int16_t sample) {
  // Division truncates toward zero, so -255 .. 255 all land on 128.
  return static_cast<uint8_t>(sample / kPcm8Scale + kPcm8Offset);
}

// Each byte gives two samples, high nibble first, so `samples` must hold 2 * length entries; the
// state carries over from one byte to the next.
void DecodeAdpcm(AdpcmState& state, const uint8_t* bytes, std::size_t length, int16_t* samples) {
  for (std::size_t i = 0; i < length; ++i) {
    samples[2 * i] = AdpcmDecode(state, static_cast<uint8_t>(bytes[i] >> kNibbleBits));
    samples[2 * i + 1] = AdpcmDecode(state, bytes[i] & kNibbleMask);
  }
}

// Only whole pairs are packed, so an odd last sample is never read.
void EncodeAdpcm(AdpcmState& state, const int16_t* samples, std::size_t pairs, uint8_t* bytes) {
  for (std::size_t i = 0; i < pairs; ++i) {
    const uint8_t high = AdpcmEncode(state, samples[2 * i]);
    const uint8_t low = AdpcmEncode(state, samples[2 * i + 1]);
    bytes[i] = static_cast<uint8_t>(high << kNibbleBits | low);
  }
}

template <typename Function>
void DecodeEach(const uint8_t* bytes, std::size_t length, int16_t* samples, Function expand) {
  for (std::size_t i = 0; i < length; ++i) samples[i] = expand(bytes[i]);
}

template <typename Function>
void EncodeEach(const int16_t* samples, std::size_t count, uint8_t* bytes, Function compress) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = compress(samples[i]);
}

}  // namespace

// For example, 5 samples take 10 bytes as 16-bit PCM, 2 as the adaptive code and 5 in any other
// encoding.
std::size_t EncodedLength(int32_t encoding, std::size_t count) {
  switch (encoding) {
    case VEAPI_ENCODING_PCM16:
      return count * sizeof(int16_t);
    case VEAPI_ENCODING_ADPCM:
      return count / 2;
    default:
      return count;
  }
}

// The unsigned cast turns a negative encoding into a large value, so this one comparison also
// rejects -1.
bool IsValidEncoding(int32_t encoding) {
  return static_cast<uint32_t>(encoding) < static_cast<uint32_t>(VEAPI_ENCODING_COUNT);
}

// The ready flags make this idempotent: each table is built at most once per state, however often
// it is called.
void PrepareEncoding(EncodingState& state, int32_t encoding) {
  if (encoding == VEAPI_ENCODING_ALAW && !state.aLawReady) {
    BuildALawTable(state.aLaw);
    state.aLawReady = true;
  } else if (encoding == VEAPI_ENCODING_MULAW && !state.muLawReady) {
    BuildMuLawTable(state.muLaw);
    state.muLawReady = true;
  }
}

// An odd length of 16-bit PCM rounds down: 5 bytes give 2 samples.
std::size_t DecodedSampleCount(int32_t encoding, std::size_t length) {
  switch (encoding) {
    case VEAPI_ENCODING_PCM16:
      return length / sizeof(int16_t);
    case VEAPI_ENCODING_ADPCM:
      return length * 2;
    default:
      return length;
  }
}

void DecodeSamples(int32_t encoding, EncodingState& state, const uint8_t* bytes, std::size_t length,
                   std::vector<int16_t>& samples) {
  samples.resize(DecodedSampleCount(encoding, length));
  int16_t* out = samples.data();
  switch (encoding) {
    case VEAPI_ENCODING_PCM16:
      // This copies samples.size() * 2 bytes, never more than `length`.
      std::memcpy(out, bytes, samples.size() * sizeof(int16_t));
      break;
    case VEAPI_ENCODING_ALAW:
      DecodeEach(bytes, length, out, ALawExpand);
      break;
    case VEAPI_ENCODING_MULAW:
      DecodeEach(bytes, length, out, MuLawExpand);
      break;
    case VEAPI_ENCODING_ADPCM:
      DecodeAdpcm(state.adpcmDecoder, bytes, length, out);
      break;
    case VEAPI_ENCODING_PCM8:
      DecodeEach(bytes, length, out, Pcm8Expand);
      break;
  }
}

void EncodeSamples(int32_t encoding, EncodingState& state, const int16_t* samples, std::size_t count,
                   std::vector<uint8_t>& bytes) {
  // The encoding comes with each call, so the table it needs is built here if opening did not
  // build it.
  PrepareEncoding(state, encoding);
  bytes.resize(EncodedLength(encoding, count));
  uint8_t* out = bytes.data();
  switch (encoding) {
    case VEAPI_ENCODING_PCM16:
      std::memcpy(out, samples, bytes.size());
      break;
    case VEAPI_ENCODING_ALAW:
      // The unsigned cast maps negative samples to indices 32768..65535, so -1 reads entry 65535.
      EncodeEach(samples, count, out, [&](int16_t sample) { return state.aLaw[static_cast<uint16_t>(sample)]; });
      break;
    case VEAPI_ENCODING_MULAW:
      EncodeEach(samples, count, out, [&](int16_t sample) { return state.muLaw[static_cast<uint16_t>(sample)]; });
      break;
    case VEAPI_ENCODING_ADPCM:
      // count / 2 matches the byte count EncodedLength gave.
      EncodeAdpcm(state.adpcmEncoder, samples, count / 2, out);
      break;
    case VEAPI_ENCODING_PCM8:
      EncodeEach(samples, count, out, Pcm8Compress);
      break;
  }
}

}  // namespace nxeffect

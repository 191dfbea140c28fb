/*
 * Reads a WAV header field by field as little-endian values and writes one back with a chosen data
 * size. ReadWavHeader checks sizes and the sample width but keeps the identifiers as they were
 * read, and leaves the input at the first data byte. BuildWavHeader reuses the read header,
 * zeroing the extra format bytes and the fact value. The WAV job calls it once before the data,
 * with the data size that was read, and again afterwards with the byte count actually written.
 */
#include "effect_wav_header.h"

#include <cerrno>
#include <cstring>

#include "effect_endian.h"
#include "effect_errors.h"

namespace nxeffect {
namespace {

// The six base format fields: 2 + 2 + 4 + 4 + 2 + 2 bytes.
constexpr uint32_t kBaseFormatSize = 16;
// Format chunks carry a few extension bytes; a larger size is a broken file.
constexpr uint32_t kMaxFormatSize = 64 * 1024;
// The fact chunk's body is one 32-bit value.
constexpr uint32_t kFactValueSize = 4;
// 4 bytes of WAVE id plus two 8-byte chunk headers; with a 16-byte format and 1000 data bytes the
// RIFF size is 16 + 20 + 1000 = 1036.
constexpr uint32_t kRiffOverhead = 20;  // WAVE id, format and data chunk headers
constexpr uint32_t kChunkHeaderSize = 8;
constexpr char kFactId[4] = {'f', 'a', 'c', 't'};

// Reads one little-endian field.
template <typename Integer>
bool ReadField(InputFile& input, Integer& value) {
  if (!input.ReadExact(&value, sizeof value)) return false;
  value = LittleEndian(value);
  return true;
}

template <typename Integer>
void PutField(std::vector<unsigned char>& bytes, Integer value) {
  value = LittleEndian(value);
  const auto* raw = reinterpret_cast<const unsigned char*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

void PutId(std::vector<unsigned char>& bytes, const char (&id)[4]) { bytes.insert(bytes.end(), id, id + 4); }

// Sets errno to bad argument and returns false, so malformed input can end with return Refuse().
bool Refuse() {
  errno = kErrnoBadArgument;
  return false;
}

bool ReadFormat(InputFile& input, WavHeader& header) {
  if (!ReadField(input, header.formatSize)) return false;
  const uint32_t size = header.formatSize;
  // Odd or oversized format sizes are refused; the format tag itself is never checked.
  if (size < kBaseFormatSize || size % 2 != 0 || size > kMaxFormatSize) return Refuse();
  if (!ReadField(input, header.formatTag) || !ReadField(input, header.channels) ||
      !ReadField(input, header.samplingRate) || !ReadField(input, header.byteRate) ||
      !ReadField(input, header.blockAlign) || !ReadField(input, header.bitsPerSample)) {
    return false;
  }
  if (header.bitsPerSample != 8 && header.bitsPerSample != 16) return Refuse();
  // Extension bytes are read and discarded: a size of 18 skips 2 bytes.
  std::vector<unsigned char> extra(size - kBaseFormatSize);
  return input.ReadExact(extra.data(), extra.size());
}

// The chunk after the format: a fact chunk followed by the data chunk, or
// the data chunk itself.
bool ReadChunks(InputFile& input, WavHeader& header) {
  if (!input.ReadExact(header.dataId, sizeof header.dataId)) return false;
  // If the next identifier is fact, it is the fact chunk and the data identifier follows its
  // value.
  header.hasFact = std::memcmp(header.dataId, kFactId, sizeof kFactId) == 0;
  if (header.hasFact) {
    std::memcpy(header.factId, header.dataId, sizeof header.factId);
    uint32_t value = 0;
    if (!ReadField(input, header.factSize)) return false;
    if (header.factSize != kFactValueSize) return Refuse();
    // The fact value is discarded; BuildWavHeader writes zero in its place.
    if (!ReadField(input, value) || !input.ReadExact(header.dataId, sizeof header.dataId)) return false;
  }
  return ReadField(input, header.dataSize);
}

}  // namespace

bool ReadWavHeader(InputFile& input, WavHeader& header) {
  // Reset first, so hasFact stays false unless a fact chunk is found.
  header = WavHeader{};
  if (!input.ReadExact(header.riffId, sizeof header.riffId) || !ReadField(input, header.riffSize) ||
      !input.ReadExact(header.waveId, sizeof header.waveId) ||
      !input.ReadExact(header.formatId, sizeof header.formatId) || !ReadFormat(input, header) ||
      !ReadChunks(input, header)) {
    return false;
  }
  // A negative Remaining means the input's position or size could not be read.
  const int64_t remaining = input.Remaining();
  if (remaining < 0) return false;
  if (header.dataSize > static_cast<uint64_t>(remaining)) return Refuse();
  return true;
}

bool BuildWavHeader(const WavHeader& header, uint64_t dataSize, std::vector<unsigned char>& bytes) {
  // Summed in 64 bits so that the comparison below sees the true total; a fact chunk adds 4 + 8 =
  // 12 bytes.
  uint64_t riffSize = uint64_t{header.formatSize} + kRiffOverhead + dataSize;
  if (header.hasFact) riffSize += header.factSize + kChunkHeaderSize;
  if (riffSize > UINT32_MAX) {
    errno = EFBIG;
    return false;
  }
  bytes.clear();
  PutId(bytes, header.riffId);
  PutField(bytes, static_cast<uint32_t>(riffSize));
  PutId(bytes, header.waveId);
  PutId(bytes, header.formatId);
  PutField(bytes, header.formatSize);
  PutField(bytes, header.formatTag);
  PutField(bytes, header.channels);
  PutField(bytes, header.samplingRate);
  PutField(bytes, header.byteRate);
  PutField(bytes, header.blockAlign);
  PutField(bytes, header.bitsPerSample);
  // Extension bytes are written as zeros, keeping the format chunk at its original size.
  bytes.insert(bytes.end(), header.formatSize - kBaseFormatSize, 0);
  if (header.hasFact) {
    PutId(bytes, header.factId);
    PutField(bytes, header.factSize);
    PutField(bytes, uint32_t{0});
  }
  PutId(bytes, header.dataId);
  // The data size fits 32 bits because the RIFF size, which includes it, was checked above.
  PutField(bytes, static_cast<uint32_t>(dataSize));
  return true;
}

}  // namespace nxeffect

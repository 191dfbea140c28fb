/*
 * Writes a mono RIFF/WAVE header through a small writer that appends four-character tags and
 * little-endian integers at a running offset. PCM gets a 44-byte header, and any other tag gets 58
 * bytes, with an 18-byte "fmt " chunk and a "fact" chunk holding the sample count. For example,
 * mu-law at 8000 Hz with 101 data bytes is padded to 102, giving a RIFF size of 58 - 8 + 102 =
 * 152, a block align of 1 and a fact count of 101.
 */
#include "nxsave_wav.h"

#include <cstring>

namespace {

constexpr uint16_t kWavTagPcm = 1;
constexpr uint32_t kPlainFmtSize = 16;
constexpr uint32_t kExtendedFmtSize = 18;

struct HeaderWriter {
  uint8_t* out;
  size_t at;

  void Tag(const char* fourCharacters) {
    std::memcpy(out + at, fourCharacters, 4);
    at += 4;
  }
  void U16(uint32_t value) {
    out[at++] = static_cast<uint8_t>(value);
    out[at++] = static_cast<uint8_t>(value >> 8);
  }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
};

// Non-PCM formats get the extended "fmt " chunk and a "fact" chunk, which
// readers of G.711 WAV files expect.
bool NeedsFact(const NXSaveFormat& format) { return format.wavTag != kWavTagPcm; }

}  // namespace

size_t nxsave_wav_header_size(const NXSaveFormat& format) {
  return NeedsFact(format) ? kNXSaveWavHeaderMax : 44;
}

size_t nxsave_wav_header(const NXSaveFormat& format, int rate, uint32_t dataBytes, uint8_t* out) {
  const size_t headerSize = nxsave_wav_header_size(format);
  const uint32_t blockAlign = format.wavBits / 8;
  const uint32_t padded = dataBytes + (dataBytes & 1);
  HeaderWriter writer{out, 0};
  writer.Tag("RIFF");
  writer.U32(static_cast<uint32_t>(headerSize - 8) + padded);
  writer.Tag("WAVE");
  writer.Tag("fmt ");
  writer.U32(NeedsFact(format) ? kExtendedFmtSize : kPlainFmtSize);
  writer.U16(format.wavTag);
  writer.U16(1);  // mono
  writer.U32(static_cast<uint32_t>(rate));
  writer.U32(static_cast<uint32_t>(rate) * blockAlign);
  writer.U16(blockAlign);
  writer.U16(format.wavBits);
  if (NeedsFact(format)) {
    writer.U16(0);  // no extra format bytes
    writer.Tag("fact");
    writer.U32(4);
    writer.U32(dataBytes / blockAlign);
  }
  writer.Tag("data");
  // The data size leaves out the pad byte, while the RIFF size written above includes it.
  writer.U32(dataBytes);
  return writer.at;
}

// The WAV header as the effect library reads and writes it: RIFF, WAVE,
// the format chunk (16 bytes or more), an optional fact chunk, then the
// data chunk's identifier and size. The identifiers are kept as read, not
// checked; sizes and sample widths are.
#pragma once

#include <cstdint>
#include <vector>

#include "effect_file_io.h"

namespace nxeffect {

struct WavHeader {
  char riffId[4];
  uint32_t riffSize;
  char waveId[4];
  char formatId[4];
  uint32_t formatSize;  // 16, or more (even) with extra bytes skipped
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplingRate;
  uint32_t byteRate;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  bool hasFact;
  char factId[4];
  uint32_t factSize;
  char dataId[4];
  uint32_t dataSize;
};

// Reads the header up to the first data byte. A short or malformed header
// fails with errno 22, as does a data size larger than the rest of the file.
bool ReadWavHeader(InputFile& input, WavHeader& header);

// The header bytes with `dataSize` as the data size: the extra format bytes
// and the fact value written as zeros. false with errno 27 when the sizes
// no longer fit the format's 32 bits.
bool BuildWavHeader(const WavHeader& header, uint64_t dataSize, std::vector<unsigned char>& bytes);

}  // namespace nxeffect

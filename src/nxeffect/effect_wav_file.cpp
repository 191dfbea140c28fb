// WAV file processing: the header read and checked, the data processed in
// pieces as raw samples (8-bit files as 8-bit PCM, 16-bit files as 16-bit
// PCM, every channel as one stream), and the header written before the data
// and again after it with the size that was written.
#include <cerrno>
#include <cstdint>
#include <vector>

#include "effect_errors.h"
#include "effect_exports.h"
#include "effect_file_io.h"
#include "effect_wav_header.h"

namespace nxeffect {
namespace {

constexpr uint16_t kEightBitSamples = 8;

int ProcessWavFile(const char* inputPath, const char* outputPath, int32_t preset) {
  InputFile input(inputPath);
  if (!input.IsOpen()) return -1;
  if (input.IsSameFileAs(outputPath)) {
    errno = kErrnoBadArgument;  // truncating the output would destroy the input
    return -1;
  }
  WavHeader header;
  if (!ReadWavHeader(input, header)) return -1;
  const int32_t encoding = header.bitsPerSample == kEightBitSamples ? VEAPI_ENCODING_PCM8 : VEAPI_ENCODING_PCM16;
  JobHandle handle(preset, static_cast<float>(header.samplingRate), encoding);
  if (handle.get() == nullptr) return -1;

  OutputFile output(outputPath);
  if (!output.IsOpen()) return -1;
  std::vector<unsigned char> headerBytes;
  if (!BuildWavHeader(header, header.dataSize, headerBytes) || !output.Write(headerBytes.data(), headerBytes.size())) {
    return -1;
  }
  const int64_t written = ProcessPieces(handle.get(), input, output, header.dataSize);
  if (written < 0) return -1;
  if (!BuildWavHeader(header, static_cast<uint64_t>(written), headerBytes) ||
      !output.WriteAt(0, headerBytes.data(), headerBytes.size())) {
    return -1;
  }
  return output.Finish() ? 0 : -1;
}

}  // namespace
}  // namespace nxeffect

int VEAPI_WAVEFILE(const char* inputPath, const char* outputPath, int32_t preset) {
  if (inputPath == nullptr || outputPath == nullptr) {
    errno = nxeffect::kErrnoBadArgument;
    return -1;
  }
  try {
    const int result = nxeffect::ProcessWavFile(inputPath, outputPath, preset);
    if (result == 0) errno = nxeffect::kErrnoOk;
    return result;
  } catch (...) {
    errno = nxeffect::kErrnoNoMemory;
    return -1;
  }
}

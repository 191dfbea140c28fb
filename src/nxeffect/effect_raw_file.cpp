// Raw file processing: a file of bare samples in the given encoding, read
// and processed in pieces into an output file of the same encoding.
#include <cerrno>
#include <cstdint>

#include "effect_errors.h"
#include "effect_exports.h"
#include "effect_file_io.h"

namespace nxeffect {
namespace {

int ProcessRawFile(const char* inputPath, const char* outputPath, int32_t preset, float samplingRate,
                   int32_t encoding) {
  InputFile input(inputPath);
  if (!input.IsOpen()) return -1;
  // Truncating the output would destroy the input.
  if (input.IsSameFileAs(outputPath)) {
    errno = kErrnoBadArgument;
    return -1;
  }
  // The handle comes first, so that bad arguments leave no file behind.
  JobHandle handle(preset, samplingRate, encoding);
  if (handle.get() == nullptr) return -1;
  OutputFile output(outputPath);
  if (!output.IsOpen()) return -1;
  if (ProcessPieces(handle.get(), input, output, UINT64_MAX) < 0) return -1;
  return output.Finish() ? 0 : -1;
}

}  // namespace
}  // namespace nxeffect

int VEAPI_FILE(const char* inputPath, const char* outputPath, int32_t preset, float samplingRate, int32_t encoding) {
  if (inputPath == nullptr || outputPath == nullptr) {
    errno = nxeffect::kErrnoBadArgument;
    return -1;
  }
  try {
    const int result = nxeffect::ProcessRawFile(inputPath, outputPath, preset, samplingRate, encoding);
    if (result == 0) errno = nxeffect::kErrnoOk;
    return result;
  } catch (...) {
    errno = nxeffect::kErrnoNoMemory;
    return -1;
  }
}

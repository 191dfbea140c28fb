/*
 * Holds the parts of a file job that do not depend on the platform: exact reads, a handle held for
 * the length of one job, and the loop that feeds the input to the buffer call piece by piece.
 * JobHandle initializes the library and opens one handle. It undoes both when it goes, while
 * keeping the errno of the failure it is cleaning up after.
 */
#include "effect_file_io.h"

#include <algorithm>
#include <cerrno>

#include "effect_endian.h"
#include "effect_errno_keeper.h"
#include "effect_errors.h"
#include "effect_exports.h"

namespace nxeffect {
namespace {

// A piece this size is even, so 16-bit samples and adaptive-code pairs never straddle two pieces.
constexpr std::size_t kPieceLength = 1600;

// Sample files are little-endian and the buffer call works in host order;
// the conversion is its own inverse, so it serves both directions.
void ConvertSampleOrder(const VEAPI_HANDLE& handle, unsigned char* bytes, std::size_t length) {
  if (handle.encoding == VEAPI_ENCODING_PCM16) SamplesLittleEndian(bytes, length);
}

}  // namespace

bool InputFile::ReadExact(void* bytes, std::size_t length) {
  const int64_t got = Read(bytes, length);
  if (got < 0) return false;
  // A short read is not a system failure, so errno is set here to report a truncated file.
  if (static_cast<std::size_t>(got) != length) {
    errno = kErrnoBadArgument;
    return false;
  }
  return true;
}

JobHandle::JobHandle(int32_t preset, float samplingRate, int32_t encoding) : handle_(nullptr) {
  VEAPI_INIT();
  handle_ = VEAPI_OPEN(preset, samplingRate, encoding);
  if (handle_ == nullptr) {
    // VEAPI_EXIT may change errno, so the open failure's errno is kept for the caller.
    ErrnoKeeper keep;
    VEAPI_EXIT();
  }
}

JobHandle::~JobHandle() {
  if (handle_ == nullptr) return;
  ErrnoKeeper keep;
  VEAPI_CLOSE(handle_);
  VEAPI_EXIT();
}

int64_t ProcessPieces(VEAPI_HANDLE* handle, InputFile& input, OutputFile& output, uint64_t limit) {
  unsigned char piece[kPieceLength];
  int64_t written = 0;
  while (limit > 0) {
    const int64_t got = input.Read(piece, static_cast<std::size_t>(std::min<uint64_t>(limit, kPieceLength)));
    if (got < 0) return -1;
    if (got == 0) break;
    limit -= static_cast<uint64_t>(got);
    // Only 16-bit PCM needs byte swapping; the other encodings are single bytes or nibbles.
    ConvertSampleOrder(*handle, piece, static_cast<std::size_t>(got));
    int32_t length = 0;
    auto* processed = static_cast<unsigned char*>(VEAPI_BUFFER(handle, piece, static_cast<int32_t>(got), &length));
    if (processed == nullptr) return -1;
    // Zero output bytes, as from a lone 16-bit byte, count as a bad input rather than silent data
    // loss.
    if (length <= 0) {
      errno = kErrnoBadArgument;
      return -1;
    }
    // This swaps the context's own output buffer in place; the buffer call's next call overwrites
    // it anyway.
    ConvertSampleOrder(*handle, processed, static_cast<std::size_t>(length));
    if (!output.Write(processed, static_cast<std::size_t>(length))) return -1;
    written += length;
  }
  return written;
}

}  // namespace nxeffect

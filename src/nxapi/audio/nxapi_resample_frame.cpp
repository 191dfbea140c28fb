// Converting a handle's audio to its requested output rate, piece by piece,
// and the exported setting of that rate.
#include "audio/nxapi_resample_frame.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "audio/nxapi_resample.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi.h"
#include "timing/nxsync_history.h"

namespace {

// Output rates a caller may ask for.
constexpr int kAllowedOutputRates[] = {8000, 11025, 16000, 22050, 44100, 48000};

// Headroom of a piece's output buffer, so that the converter is never short
// of room inside one call.
constexpr std::int64_t kPieceHeadroomBytes = 6000;

// Input-side size the drain buffer is scaled from by the ratio: far more
// than the samples a converter holds back.
constexpr double kDrainBaseBytes = 60000.0;

bool IsAllowedOutputRate(int rate) {
  for (int allowed : kAllowedOutputRates) {
    if (rate == allowed) return true;
  }
  return false;
}

bool ConversionApplies(const VOICE_INFO* voice) {
  const int outRate = voice->nOutputSampling;
  return outRate > 0 && outRate != voice->audio.audiofmt.nSampling &&
         voice->audio.audiofmt.nSampling > 0 && voice->OutputType != NXAPI_OUTPUT_DEVICE;
}

// The word-timing history scales the positions it hands out by the output
// ratio, so it needs the ratio of the piece being converted.
void CopyRatioToSyncHistory(VOICE_INFO* voice) {
  if (voice->pSyncHistory != nullptr) voice->pSyncHistory->dOutputRatio = voice->dOutputRatio;
}

int MemoryAllocError(VOICE_INFO* voice) {
  NXLOG_E("memory alloc error");
  return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
}

void LogNothingProduced(int result, int len) {
  NXLOG_W("nPlaySize is zero after resampling : %d, %d", result, len);
}

// Opens the handle's slot when it has none; false when every slot is taken.
bool EnsureSlot(VOICE_INFO* voice) {
  if (voice->nResamplerSlot >= 0) return true;
  const double inRate = voice->audio.audiofmt.nSampling;
  const double outRate = voice->nOutputSampling;
  voice->nResamplerSlot = RATEAPI_MULTI_INIT(inRate, outRate);
  NXLOG_D("[RATEAPI_MULTI_INIT] %s() pVoice->audio.audiofmt.nSampling(%.1f), "
          "pVoice->nOutputSampling(%.1f)",
          "SetFrame_Resampling", inRate, outRate);
  return voice->nResamplerSlot >= 0;
}

// Bytes the converted piece may take: the piece scaled by the ratio (single
// precision, as the handle's ratio is elsewhere) plus headroom. -1 when that
// leaves the range of the converter's int sizes.
int PieceCapacity(const VOICE_INFO* voice, int len) {
  const float ratio = static_cast<float>(voice->nOutputSampling) /
                      static_cast<float>(voice->audio.audiofmt.nSampling);
  const std::int64_t capacity =
      static_cast<std::int64_t>(static_cast<double>(ratio) * len + 0.5) + kPieceHeadroomBytes;
  return capacity > INT_MAX ? -1 : static_cast<int>(capacity);
}

// Makes `*buffer` hold exactly `size` bytes (creating it when null); false
// when the allocation fails, with the buffer left as it was.
bool ResizeBuffer(char** buffer, int oldSize, int size) {
  if (*buffer != nullptr && oldSize == size) return true;
  void* resized = nx_realloc(*buffer, static_cast<std::size_t>(size));
  if (resized == nullptr) return false;
  *buffer = static_cast<char*>(resized);
  return true;
}

int ConvertPiece(VOICE_INFO* voice, char** buffer, int len) {
  CopyRatioToSyncHistory(voice);
  if (!EnsureSlot(voice)) {
    LogNothingProduced(0, len);
    return 0;
  }
  const int capacity = PieceCapacity(voice, len);
  if (capacity < 0) return MemoryAllocError(voice);
  char* converted = static_cast<char*>(nx_malloc(static_cast<std::size_t>(capacity)));
  if (converted == nullptr) return MemoryAllocError(voice);

  const int result = RATEAPI_MULTI_PROCESS(voice->nResamplerSlot, *buffer, len, converted, capacity);
  if (result < 1) {
    LogNothingProduced(result, len);
  } else if (!ResizeBuffer(buffer, len, result)) {
    nx_free(converted);
    return MemoryAllocError(voice);
  } else {
    std::memcpy(*buffer, converted, static_cast<std::size_t>(result));
  }
  nx_free(converted);
  return result;
}

void CloseSlot(VOICE_INFO* voice) {
  RATEAPI_MULTI_UNINIT(voice->nResamplerSlot);
  voice->nResamplerSlot = -1;
  NXLOG_D("[RATEAPI_MULTI_UNINIT] %s()", "SetFrame_Resampling");
}

// Puts the drained tail in the caller's buffer. With a piece in it (len > 0:
// the rates stopped differing while the slot was open) the tail goes first,
// since it is the end of the audio converted before; nothing is dropped.
int StoreDrainedTail(VOICE_INFO* voice, char** buffer, int len, const char* tail, int tailSize) {
  const int kept = len > 0 ? len : 0;
  if (static_cast<std::int64_t>(kept) + tailSize > INT_MAX) return MemoryAllocError(voice);
  const int total = kept + tailSize;
  if (!ResizeBuffer(buffer, kept, total)) return MemoryAllocError(voice);
  if (kept > 0) std::memmove(*buffer + tailSize, *buffer, static_cast<std::size_t>(kept));
  std::memcpy(*buffer, tail, static_cast<std::size_t>(tailSize));
  return total;
}

// Bytes for the drained tail, from the handle's ratio; 0 when the ratio
// gives no usable size (never set, or out of range).
int DrainCapacity(const VOICE_INFO* voice) {
  const double capacity = voice->dOutputRatio * kDrainBaseBytes + 0.5;
  if (!(capacity >= 1.0 && capacity <= INT_MAX)) return 0;
  return static_cast<int>(capacity);
}

int DrainSlot(VOICE_INFO* voice, char** buffer, int len) {
  if (voice->nResamplerSlot < 0) return len;
  const int tailCapacity = DrainCapacity(voice);
  char* tail = tailCapacity >= 1
                   ? static_cast<char*>(nx_malloc(static_cast<std::size_t>(tailCapacity)))
                   : nullptr;
  int result = 0;
  if (tail == nullptr) {
    result = MemoryAllocError(voice);
  } else {
    const int drained = RATEAPI_MULTI_PROCESS(voice->nResamplerSlot, nullptr, 0, tail, tailCapacity);
    if (drained < 1) {
      LogNothingProduced(drained, len);
      result = len > 0 ? len : drained;
    } else {
      result = StoreDrainedTail(voice, buffer, len, tail, drained);
    }
    nx_free(tail);
  }
  // Closed whatever the drain gave: a slot kept open here would stay taken
  // until the request ends.
  CloseSlot(voice);
  return result;
}

}  // namespace

int SetFrame_Resampling(VOICE_INFO* voice, char** buffer, int len) {
  if (voice == nullptr || buffer == nullptr) return NXAPI_INVALID_HANDLE();
  const int out = len > 0 && ConversionApplies(voice) ? ConvertPiece(voice, buffer, len)
                                                      : DrainSlot(voice, buffer, len);
  NXLOG_D("[SetFrame_Resampling] nSize(in) = %d, nPlaySize(out)=%d", len, out);
  return out;
}

int NXAPI_SetOutputSampling(VOICE_INFO* handle, int rate) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_SetOutputSampling", rate);
    if (handle == nullptr) return NXAPI_INVALID_HANDLE();
    if (rate == handle->nOutputSampling) return NXAPI_SUCCESS;
    if (!IsAllowedOutputRate(rate)) return NXAPI_INVALID_VALUE_ERROR;
    handle->nOutputSampling = rate;
    const int engineRate = handle->audio.audiofmt.nSampling;
    handle->dOutputRatio = engineRate > 0 ? static_cast<double>(rate) / engineRate : 1.0;
    return NXAPI_SUCCESS;
  });
}

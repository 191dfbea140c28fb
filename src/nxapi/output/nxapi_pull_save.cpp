
/*
 * Stores audio in the handle's remainder for the buffer API, converting it to the output rate
 * through a converter slot. The slot opens on the first converted block and closes on the flush.
 * Without conversion, SaveRemBuffer2 stores blocks as they are. With conversion, ConvertInto
 * passes each block through the slot into a scratch buffer sized by ConvertedRoom. Drain then
 * stores the slot's tail, closes the slot and resets nResamplerSlot to -1, so the next request
 * opens a new one.
 */
#include "output/nxapi_pull_save.h"

#include <cmath>
#include <cstdint>

#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_resample.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_output_mode.h"
#include "handle/voice_info.h"

namespace {

// Room for `len` bytes converted at the handle's ratio, with headroom; 0
// when it would not fit an int. (Taking only the integer part of the ratio
// would leave a down-converting request 6000 bytes for any block.)
int ConvertedRoom(const VOICE_INFO* voice, int len) {
  // Converting 22050 Hz to 16000 Hz gives a ratio of about 0.726, so a 4000-byte block gets
  // ceil(2902.5) = 2903 plus 6000, which is 8903 bytes. The 64-bit sum catches a large len
  // multiplied by an up-converting ratio.
  const double ratio = static_cast<double>(voice->nOutputSampling) / voice->audio.audiofmt.nSampling;
  const int64_t room = static_cast<int64_t>(std::ceil(ratio * len)) + 6000;
  return room > INT32_MAX ? 0 : static_cast<int>(room);
}

int MemoryError(VOICE_INFO* voice) {
  NXLOG_E("memory alloc error");
  nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  // Reports 0 bytes saved; the error code is left on the handle.
  return 0;
}

int ConvertInto(VOICE_INFO* voice, const char* data, int len) {
  if (voice->nResamplerSlot < 0) {
    voice->nResamplerSlot = RATEAPI_MULTI_INIT(voice->audio.audiofmt.nSampling, voice->nOutputSampling);
    NXLOG_I("[RATEAPI_MULTI_INIT] %s() pVoice->audio.audiofmt.nSampling(%.1f), pVoice->nOutputSampling(%.1f)",
            "SaveRemBuffer2", static_cast<double>(voice->audio.audiofmt.nSampling),
            static_cast<double>(voice->nOutputSampling));
  }
  const int room = ConvertedRoom(voice, len);
  char* converted = room > 0 ? static_cast<char*>(nx_malloc(static_cast<std::size_t>(room))) : nullptr;
  if (converted == nullptr) return MemoryError(voice);
  const int out = RATEAPI_MULTI_PROCESS(voice->nResamplerSlot, data, len, converted, room);
  NXLOG_I("[RATEAPI_MULTI_PROCESS] %s() nSize(in) = %d, resampledSize(out)=%d", "SaveRemBuffer2", len, out);
  int saved;
  // When the converter gives back nothing, the block is stored at the input rate instead of being
  // dropped.
  if (out < 1) {
    NXLOG_W("RATEAPI_MULTI_PROCESS resampledSize(%d)", out);
    saved = SaveRemBuffer(voice, data, len) > 0 ? len : 0;
  } else {
    saved = SaveRemBuffer(voice, converted, out) > 0 ? out : 0;
  }
  nx_free(converted);
  return saved;
}

int Drain(VOICE_INFO* voice) {
  if (voice->nResamplerSlot < 0) {
    NXLOG_W("soxr is not ready !!!");
    return 0;
  }
  // The tail is sized as if 6000 input bytes were still pending.
  const int room = ConvertedRoom(voice, 6000);
  char* tail = room > 0 ? static_cast<char*>(nx_malloc(static_cast<std::size_t>(room))) : nullptr;
  if (tail == nullptr) return MemoryError(voice);
  const int drained = RATEAPI_MULTI_PROCESS(voice->nResamplerSlot, nullptr, 0, tail, room);
  int saved = 0;
  if (drained > 0) {
    NXLOG_I("[RATEAPI_MULTI_PROCESS] %s(flush) nRSSize(in) = 0, resampledSize(out)=%d", "SaveRemBuffer2", drained);
    saved = SaveRemBuffer(voice, tail, drained) > 0 ? drained : 0;
  }
  nx_free(tail);
  RATEAPI_MULTI_UNINIT(voice->nResamplerSlot);
  voice->nResamplerSlot = -1;
  NXLOG_I("[RATEAPI_MULTI_UNINIT] %s()", "SaveRemBuffer2");
  return saved;
}

}  // namespace

int SaveRemBuffer2(VOICE_INFO* voice, const char* data, int len, int flush) {
  if (len < 1 || data == nullptr) NXLOG_W("%s - frameSize is %d", "SaveRemBuffer2", len);
  if (!nxapi_converting(voice)) return len > 0 && data != nullptr && SaveRemBuffer(voice, data, len) > 0 ? len : 0;
  int result = 0;
  if (len > 0 && data != nullptr) result = ConvertInto(voice, data, len);
  if (flush) result += Drain(voice);
  return result;
}

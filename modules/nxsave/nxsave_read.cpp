// Reading audio: NXSave_READ_AudioFile, NXSave_READ_AudioFileEx and
// NXSave_Wav2PCM. Results are 16-bit mono in caller-owned buffers.
#include <new>

#include "nxapi/nxapi_platform.h"
#include "nxsave_contract.h"
#include "nxsave_decode.h"
#include "nxsave_memory.h"
#include "nxsave_resample.h"

namespace {

// The accepted range for a requested rate; a wanted rate outside it fails with NXSAVE_ERROR_RATE
// before the file is decoded.
constexpr int kLowestRate = 4000;
constexpr int kHighestRate = 192000;

int HandOutSamples(const std::vector<int16_t>& samples, char** audio) {
  // Samples are 16-bit, so 1000 samples hand out 2000 bytes and the call returns 2000.
  return nxsave_memory_hand_out(samples.data(), static_cast<int64_t>(samples.size()) * 2, audio);
}

int ResampleTo(NXSaveDecoded* decoded, int rate) {
  if (rate == decoded->rate) return 0;
  const int64_t count = static_cast<int64_t>(decoded->samples.size());
  // The byte count is returned as an int, so a result whose bytes would exceed 0x7FFFFFFF is
  // refused; for example, resampling 1000 samples from 8000 Hz to 16000 Hz gives 2000 samples,
  // which is 4000 bytes.
  if (nxsave_resampled_count(count, decoded->rate, rate) * 2 > 0x7FFFFFFF) {
    return NXSAVE_ERROR_AUDIO;
  }
  try {
    decoded->samples = nxsave_resample_linear(decoded->samples, decoded->rate, rate);
  } catch (const std::bad_alloc&) {
    return NXSAVE_ERROR_MEMORY;
  }
  decoded->rate = rate;
  return 0;
}

}  // namespace

NXAPI_EXPORT int NXSave_READ_AudioFile(const char* path, char** audio) {
  if (path == nullptr || audio == nullptr) return NXSAVE_ERROR_ARGUMENT;
  NXSaveDecoded decoded;
  const int result = nxsave_decode_path(path, &decoded);
  return result < 0 ? result : HandOutSamples(decoded.samples, audio);
}

// *samplingRate: the wanted rate on the way in (0 or below keeps the
// file's own), the rate of the result on the way out.
NXAPI_EXPORT int NXSave_READ_AudioFileEx(const char* path, char** audio, int* samplingRate) {
  if (path == nullptr || audio == nullptr || samplingRate == nullptr) {
    return NXSAVE_ERROR_ARGUMENT;
  }
  const int wanted = *samplingRate;
  if (wanted > 0 && (wanted < kLowestRate || wanted > kHighestRate)) return NXSAVE_ERROR_RATE;
  NXSaveDecoded decoded;
  int result = nxsave_decode_path(path, &decoded);
  // Resampling runs only when decoding returned exactly 0 and a rate was asked for; a negative
  // decode code passes straight through below.
  if (result == 0 && wanted > 0) result = ResampleTo(&decoded, wanted);
  if (result < 0) return result;
  result = HandOutSamples(decoded.samples, audio);
  // The rate is reported only when the hand-out succeeded; with no wanted rate, it is the file's
  // own rate.
  if (result >= 0) *samplingRate = decoded.rate;
  return result;
}

NXAPI_EXPORT int NXSave_Wav2PCM(const void* wav, int bytes, char** pcm) {
  if (wav == nullptr || bytes <= 0 || pcm == nullptr) return NXSAVE_ERROR_ARGUMENT;
  NXSaveDecoded decoded;
  const int result = nxsave_decode_memory(wav, bytes, &decoded);
  return result < 0 ? result : HandOutSamples(decoded.samples, pcm);
}

// Buffer output: NXSave_ToBuffer (raw encodings) and NXSave_PCM2Wav (a WAV
// file image around an already encoded payload).
#include <cstring>
#include <new>
#include <vector>

#include "nxapi/nxapi_platform.h"
#include "nxsave_codecs.h"
#include "nxsave_contract.h"
#include "nxsave_file_info.h"
#include "nxsave_formats.h"
#include "nxsave_memory.h"
#include "nxsave_wav.h"

namespace {

// 16-bit input needs an even byte count. A null pointer is accepted only for zero bytes.
bool ValidPcm(const void* pcm, int bytes) {
  return bytes >= 0 && (bytes & 1) == 0 && (pcm != nullptr || bytes == 0);
}

// Without an area there is nowhere to keep a held ADPCM sample, so each
// call is a whole stream and the last odd sample is written padded.
int64_t EncodeRun(const NXSaveFormat& format, const void* pcm, int bytes, bool keepState,
                  NXSaveAdpcmState* adpcm, std::vector<uint8_t>* encoded) {
  const int64_t samples = bytes / 2;
  // The extra byte leaves room for the held ADPCM code that nxsave_adpcm_finish may append. A
  // bad_alloc from here is caught by NXSave_ToBuffer.
  encoded->resize(static_cast<size_t>(nxsave_encoded_size(format.encoding, samples) + 1));
  int64_t produced = nxsave_encode(format.encoding, pcm, samples, encoded->data(), adpcm);
  // With an area, the unpaired code stays in `adpcm` for the next call. Without one, it is padded
  // and written now.
  if (!keepState && format.encoding == NXSaveEncoding::ImaAdpcm) {
    produced += nxsave_adpcm_finish(adpcm, encoded->data() + produced);
  }
  return produced;
}

// `info` is a copy of what the call started from: the loaded area, or zeros for sequence 0. The
// counts are added to that copy. nFileId 0 and rate 0 mark buffer output.
void CountRun(void* fileInfo, NXSAVE_FILE_INFO info, int format, int sequence, int bytes,
              int64_t produced, const NXSaveAdpcmState& adpcm) {
  info.nFileId = 0;
  info.nFormat = format;
  info.nSampleRate = 0;
  info.nInputBytes += bytes;
  info.nOutputBytes += produced;
  info.nLastSequence = sequence;
  nxsave_info_set_adpcm(&info, adpcm);
  nxsave_info_store(fileInfo, info);
}

}  // namespace

NXAPI_EXPORT int NXSave_ToBuffer(const void* pcm, int bytes, int format, char** out,
                                 void* fileInfo, int sequence) {
  if (out == nullptr || !ValidPcm(pcm, bytes) || sequence < 0) return NXSAVE_ERROR_ARGUMENT;
  const NXSaveFormat* description = nxsave_format_find(format);
  // WAV codes are refused here; NXSave_PCM2Wav wraps those.
  if (description == nullptr || description->wav) return NXSAVE_ERROR_FORMAT;
  // Sequence 0 begins a new stream whatever the area holds.
  const NXSAVE_FILE_INFO info = sequence == 0 ? NXSAVE_FILE_INFO{} : nxsave_info_load(fileInfo);
  // Changes to this copy reach the area only through CountRun.
  NXSaveAdpcmState adpcm = nxsave_info_adpcm(info);
  std::vector<uint8_t> encoded;
  int64_t produced = 0;
  try {
    produced = EncodeRun(*description, pcm, bytes, fileInfo != nullptr, &adpcm, &encoded);
  } catch (const std::bad_alloc&) {
    return NXSAVE_ERROR_MEMORY;
  }
  const int result = nxsave_memory_hand_out(encoded.data(), produced, out);
  // The area is written only when the hand-out succeeds. A failed call leaves the counts and the
  // held ADPCM code as they were.
  if (result >= 0) CountRun(fileInfo, info, format, sequence, bytes, produced, adpcm);
  return result;
}

NXAPI_EXPORT int NXSave_PCM2Wav(const void* pcm, char** out, int bytes, int format,
                                const char* rateText) {
  if (out == nullptr || bytes < 0 || (pcm == nullptr && bytes != 0)) return NXSAVE_ERROR_ARGUMENT;
  const NXSaveFormat* description = nxsave_format_find(format);
  if (description == nullptr || !description->wav) return NXSAVE_ERROR_FORMAT;
  // Only 16-bit payloads must be even. A one-byte-per-sample payload may have any length and gets
  // a pad byte.
  if (description->wavBits == 16 && (bytes & 1) != 0) return NXSAVE_ERROR_ARGUMENT;
  const int rate = nxsave_rate_parse(rateText);
  if (rate == 0) return NXSAVE_ERROR_RATE;
  const size_t headerSize = nxsave_wav_header_size(*description);
  // Header, payload and one RIFF pad byte when the payload is odd. For example, 1001 mu-law bytes
  // take the header plus 1002.
  const int64_t total = static_cast<int64_t>(headerSize) + bytes + (bytes & 1);
  // The whole image must fit the int result.
  if (total > 0x7FFFFFFF) return NXSAVE_ERROR_ARGUMENT;
  uint8_t* image = static_cast<uint8_t*>(nxsave_memory_allocate(static_cast<size_t>(total)));
  if (image == nullptr) return NXSAVE_ERROR_MEMORY;
  // The header records the payload size without the pad byte.
  nxsave_wav_header(*description, rate, static_cast<uint32_t>(bytes), image);
  if (bytes > 0) std::memcpy(image + headerSize, pcm, static_cast<size_t>(bytes));
  if ((bytes & 1) != 0) image[total - 1] = 0;  // RIFF pad byte
  *out = reinterpret_cast<char*>(image);
  return static_cast<int>(total);
}

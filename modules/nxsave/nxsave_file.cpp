// File output: NXSave_OpenFile, NXSave_WriteFile, NXSave_CloseFile.
#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

#include "nxapi/nxapi_platform.h"
#include "nxsave_codecs.h"
#include "nxsave_contract.h"
#include "nxsave_file_info.h"
#include "nxsave_formats.h"
#include "nxsave_wav.h"

namespace {

// Heap state behind the handle that NXSave_OpenFile returns. NXSave_CloseFile frees it.
struct NXSaveFile {
  FILE* stream;
  int formatCode;
  const NXSaveFormat* format;
  int rate;
  uint64_t id;
  // Counts the encoded bytes only: neither the header nor the RIFF pad byte. WAV headers take
  // their size from it.
  int64_t dataBytes;  // payload written after the header
  NXSaveAdpcmState adpcm;
};

// Ids start at 1, so 0, which buffer output uses, never names a file. The atomic fetch_add gives
// each opened file a distinct id across threads.
std::atomic<uint64_t> g_nextFileId{1};

// WAV files start with a header of zero sizes, rewritten when closing.
bool WriteHeader(NXSaveFile* file) {
  if (!file->format->wav) return true;
  uint8_t header[kNXSaveWavHeaderMax];
  // NXSave_WriteFile keeps dataBytes within kNXSaveWavDataMax, so the cast does not wrap.
  const uint32_t dataBytes = static_cast<uint32_t>(file->dataBytes);
  const size_t size = nxsave_wav_header(*file->format, file->rate, dataBytes, header);
  // Seeking to the start lets the closing call overwrite the placeholder header with the same
  // length of bytes.
  return std::fseek(file->stream, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, size, file->stream) == size;
}

bool WriteBytes(NXSaveFile* file, const uint8_t* bytes, int64_t count) {
  // An empty run writes nothing, which lets FinishPayload pass a count of 0 when no code is held.
  if (count == 0) return true;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), file->stream) != static_cast<size_t>(count)) {
    return false;
  }
  file->dataBytes += count;
  return true;
}

// Counts restart when the area last described another file.
void CountInto(void* fileInfo, const NXSaveFile& file, int64_t inputBytes, int64_t outputBytes) {
  if (fileInfo == nullptr) return;
  NXSAVE_FILE_INFO info = nxsave_info_load(fileInfo);
  // A different id means the area last described another file (or is zeroed), so the counts start
  // from zero.
  if (info.nFileId != file.id) info = NXSAVE_FILE_INFO{};
  info.nFileId = file.id;
  info.nFormat = file.formatCode;
  info.nSampleRate = file.rate;
  info.nInputBytes += inputBytes;
  info.nOutputBytes += outputBytes;
  nxsave_info_set_adpcm(&info, file.adpcm);
  nxsave_info_store(fileInfo, info);
}

// The held ADPCM sample and the RIFF pad byte go in before the header is
// given its final sizes.
bool FinishPayload(NXSaveFile* file) {
  uint8_t tail[1];
  if (!WriteBytes(file, tail, nxsave_adpcm_finish(&file->adpcm, tail))) return false;
  // Raw files and even payloads need no pad. The pad byte is not added to dataBytes, so the
  // header's data size excludes it.
  if (!file->format->wav || (file->dataBytes & 1) == 0) return true;
  const uint8_t pad = 0;
  return std::fwrite(&pad, 1, 1, file->stream) == 1;
}

}  // namespace

NXAPI_EXPORT void* NXSave_OpenFile(const char* path, int fileFormat, const char* rateText) {
  const NXSaveFormat* format = nxsave_format_find(fileFormat);
  const int rate = nxsave_rate_parse(rateText);
  if (path == nullptr || path[0] == '\0' || format == nullptr || rate == 0) return nullptr;
  // The id stays 0 until the file and its header are written.
  NXSaveFile* file = new (std::nothrow) NXSaveFile{nullptr, fileFormat, format, rate, 0, 0, {}};
  if (file == nullptr) return nullptr;
  file->stream = std::fopen(path, "wb");
  // On failure the stream is closed and the handle freed, so no half-open file is returned.
  if (file->stream == nullptr || !WriteHeader(file)) {
    if (file->stream != nullptr) std::fclose(file->stream);
    delete file;
    return nullptr;
  }
  file->id = g_nextFileId.fetch_add(1);
  return file;
}

NXAPI_EXPORT int NXSave_WriteFile(void* handle, const void* pcm, int bytes, void* fileInfo) {
  NXSaveFile* file = static_cast<NXSaveFile*>(handle);
  if (file == nullptr || bytes < 0 || (bytes & 1) != 0 || (pcm == nullptr && bytes != 0)) {
    return NXSAVE_ERROR_ARGUMENT;
  }
  const int64_t samples = bytes / 2;
  // Allows one byte for a held ADPCM code, as the encoded buffer requires.
  const int64_t encodedMax = nxsave_encoded_size(file->format->encoding, samples) + 1;
  // A RIFF size field cannot describe more; refuse rather than wrap.
  if (file->format->wav && file->dataBytes + encodedMax > kNXSaveWavDataMax) {
    // A RIFF size field cannot describe more, so the write is refused before any byte is encoded.
    return NXSAVE_ERROR_AUDIO;
  }
  std::vector<uint8_t> encoded;
  try {
    encoded.resize(static_cast<size_t>(encodedMax));
  } catch (const std::bad_alloc&) {
    return NXSAVE_ERROR_MEMORY;
  }
  const int64_t produced =
      nxsave_encode(file->format->encoding, pcm, samples, encoded.data(), &file->adpcm);
  // The ADPCM state has already advanced even if the write fails.
  if (!WriteBytes(file, encoded.data(), produced)) return NXSAVE_ERROR_IO;
  CountInto(fileInfo, *file, bytes, produced);
  // All input bytes are consumed on success; an odd ADPCM sample's code waits in the handle.
  return bytes;
}

NXAPI_EXPORT int NXSave_CloseFile(void* handle) {
  NXSaveFile* file = static_cast<NXSaveFile*>(handle);
  if (file == nullptr) return NXSAVE_ERROR_ARGUMENT;
  // The header is rewritten only if the held code and the pad byte were written.
  bool written = FinishPayload(file) && WriteHeader(file);
  if (std::fclose(file->stream) != 0) written = false;
  // The handle is freed even when writing failed, so it must not be used again.
  delete file;
  return written ? 0 : NXSAVE_ERROR_IO;
}

/*
 * Decodes any audio libsndfile can open, from a path or from an in-memory file image, into 16-bit
 * mono samples plus the file's rate. Both entry points open a SNDFILE (memory images through the
 * MemoryImage callbacks) and pass it to ReadAndClose. ReadAndClose reads every frame in chunks as
 * doubles, averages the channels into one sample, and closes the file on every path. `decoded` is
 * replaced only when the whole read succeeds.
 */
#include "nxsave_decode.h"

#include <sndfile.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "nxsave_contract.h"

namespace {

constexpr sf_count_t kChunkFrames = 4096;
// Half of INT_MAX, so the samples' size in bytes, two per sample, still fits an int.
constexpr size_t kMaxSamples = INT_MAX / 2;

// Reads as normalized doubles so every encoding (float included) maps to
// the same scale; 16-bit sources come back exactly.
int16_t ToPcm16(double sum, int channels) {
  // Averages the channels, then scales the normalized value. For example, stereo 0.5 and 0.25 give
  // 0.375, which becomes 12288. A full-scale +1.0 gives 32768 and is clamped to 32767.
  const double value = std::round(sum / channels * 32768.0);
  if (value > 32767.0) return 32767;
  if (value < -32768.0) return -32768;
  return static_cast<int16_t>(value);
}

int ReadAll(SNDFILE* sound, const SF_INFO& info, NXSaveDecoded* decoded) {
  if (info.channels < 1 || info.samplerate < 1) return NXSAVE_ERROR_AUDIO;
  // One chunk holds kChunkFrames interleaved frames of every channel.
  std::vector<double> chunk(static_cast<size_t>(kChunkFrames * info.channels));
  std::vector<int16_t> samples;
  for (;;) {
    const sf_count_t frames = sf_readf_double(sound, chunk.data(), kChunkFrames);
    if (frames <= 0) break;
    // Checked before a chunk is appended, so the limit is never passed.
    if (samples.size() + static_cast<size_t>(frames) > kMaxSamples) return NXSAVE_ERROR_AUDIO;
    for (sf_count_t frame = 0; frame < frames; ++frame) {
      double sum = 0.0;
      for (int channel = 0; channel < info.channels; ++channel) {
        sum += chunk[static_cast<size_t>(frame * info.channels + channel)];
      }
      samples.push_back(ToPcm16(sum, info.channels));
    }
  }
  // A read of 0 frames also ends the loop on an error; sf_error tells an error apart from the end
  // of the audio.
  if (sf_error(sound) != SF_ERR_NO_ERROR) return NXSAVE_ERROR_AUDIO;
  // Swapped in only on success, so a failing decode leaves `decoded` as it was.
  decoded->samples.swap(samples);
  decoded->rate = info.samplerate;
  return 0;
}

int ReadAndClose(SNDFILE* sound, const SF_INFO& info, NXSaveDecoded* decoded) {
  int result = NXSAVE_ERROR_MEMORY;
  try {
    result = ReadAll(sound, info, decoded);
  } catch (const std::bad_alloc&) {
    result = NXSAVE_ERROR_MEMORY;
  }
  // Reached after both success and a caught allocation failure, so the file is always closed.
  sf_close(sound);
  return result;
}

// A read-only view of a file image for libsndfile's virtual I/O.
struct MemoryImage {
  const uint8_t* data;
  sf_count_t size;
  // The read offset, always between 0 and size.
  sf_count_t position;
};

sf_count_t ImageLength(void* user) { return static_cast<MemoryImage*>(user)->size; }

sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
  MemoryImage* image = static_cast<MemoryImage*>(user);
  sf_count_t base = whence == SEEK_CUR ? image->position : (whence == SEEK_END ? image->size : 0);
  const sf_count_t target = base + offset;
  // Targets before the start or past the end are refused with -1, and the position is left
  // unchanged.
  if (target < 0 || target > image->size) return -1;
  image->position = target;
  return target;
}

sf_count_t ImageRead(void* destination, sf_count_t count, void* user) {
  MemoryImage* image = static_cast<MemoryImage*>(user);
  const sf_count_t left = image->size - image->position;
  // Reads at most what is left. At the end of the image, 0 bytes are returned.
  const sf_count_t taken = count < left ? count : left;
  if (taken <= 0) return 0;
  std::memcpy(destination, image->data + image->position, static_cast<size_t>(taken));
  image->position += taken;
  return taken;
}

// The image is opened for reading only; a write stores nothing and reports 0 bytes.
sf_count_t ImageWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t ImageTell(void* user) { return static_cast<MemoryImage*>(user)->position; }

}  // namespace

int nxsave_decode_path(const char* path, NXSaveDecoded* decoded) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(path, SFM_READ, &info);
  // A file that cannot be opened, whether missing or not audio, is reported as an I/O error.
  // Memory images report an audio error instead.
  if (sound == nullptr) return NXSAVE_ERROR_IO;
  return ReadAndClose(sound, info, decoded);
}

int nxsave_decode_memory(const void* image, int bytes, NXSaveDecoded* decoded) {
  SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
  MemoryImage memory{static_cast<const uint8_t*>(image), bytes, 0};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (sound == nullptr) return NXSAVE_ERROR_AUDIO;
  return ReadAndClose(sound, info, decoded);
}

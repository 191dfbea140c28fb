// A whole text into a WAV file (16-bit mono at the module's rate).
#include <cstdio>
#include <fstream>
#include <vector>

#include "espeak_exports.h"
#include "espeak_module.h"

namespace {

// Writes the low bytes of value, least significant first, as RIFF requires; e.g. 36 over 4 bytes
// is 24 00 00 00.
void PutLittleEndian(std::ofstream& file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The RIFF size is data_bytes plus the 36 header bytes that follow that field. The byte rate is
// 22050 × 2 = 44100 for 16-bit mono, and the block align is 2.
void WriteHeader(std::ofstream& file, uint32_t data_bytes) {
  file.write("RIFF", 4);
  PutLittleEndian(file, 36 + data_bytes, 4);
  file.write("WAVEfmt ", 8);
  PutLittleEndian(file, 16, 4);
  PutLittleEndian(file, 1, 2);  // PCM
  PutLittleEndian(file, 1, 2);  // mono
  PutLittleEndian(file, ESPEAK_RATE, 4);
  PutLittleEndian(file, ESPEAK_RATE * 2, 4);
  PutLittleEndian(file, 2, 2);
  PutLittleEndian(file, 16, 2);
  file.write("data", 4);
  PutLittleEndian(file, data_bytes, 4);
}

int WriteText(const char* text, const char* path, const EspeakProsody& requested) {
  if (text == nullptr || path == nullptr) return ESPEAK_ERR_ARGUMENT;
  const ChannelPair channels;
  std::unique_ptr<SpeechStream> stream;
  const int made = espeak_module_make_stream(text, requested, channels, &stream);
  if (made != 0) return made;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return ESPEAK_ERR_FILE;
  // A header with data size 0 reserves the 44 bytes; the real sizes are written over it once the
  // total is known.
  WriteHeader(file, 0);
  // Nothing can stop this stream, so Frame runs until the last frame or an error.
  const std::atomic<bool> never_stop{false};
  std::vector<int16_t> frame(ESPEAK_FRAME_SAMPLES);
  uint64_t data_bytes = 0;
  for (int result = NX_FRAME_MORE; result == NX_FRAME_MORE;) {
    FrameOutput output;
    result = stream->Frame(frame.data(), ESPEAK_FRAME_SAMPLES, never_stop, &output);
    // On an error the file keeps its zero-size header and the samples written so far.
    if (result < 0) return result;
    // Only output.samples of the frame are filled, since the last frame may be short or empty.
    file.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(output.samples) * 2);
    data_bytes += static_cast<uint64_t>(output.samples) * 2;
  }
  // The 32-bit RIFF size field holds data_bytes + 36, so a larger total cannot be described and
  // the file keeps its placeholder header.
  if (data_bytes > UINT32_MAX - 36) return ESPEAK_ERR_TOO_LONG;
  file.seekp(0);
  WriteHeader(file, static_cast<uint32_t>(data_bytes));
  file.close();
  // close flushes, so a failed write anywhere shows in the stream state checked here.
  return file ? 0 : ESPEAK_ERR_FILE;
}

}  // namespace

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToFile)(const char* text, const char* path, int, int pitch, int speed, int volume,
                                           int pause, int, int) {
  return EspeakGuard<int>(ESPEAK_ERR_FILE,
                          [&] { return WriteText(text, path, EspeakProsody{pitch, speed, volume, pause}); });
}

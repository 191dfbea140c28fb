// The audio file writer module's readers: a WAV image in memory, and audio
// files read from disk at their own rate or converted to a wanted one. A
// result is a size in bytes of 16-bit PCM, handed over in a buffer of that
// size, or a negative code with nothing handed over.
//
// Input: one byte choosing the reader and the wanted rate, then the file.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "lorvane_test_paths.h"
#include "modules/nxsave.h"

namespace {

using lorvane::fuzz::Bind;
using lorvane::fuzz::Require;

struct Readers {
  NXSAVE_WAV2PCM_FUNC wav2pcm;
  NXSAVE_READ_AUDIOFILE_FUNC read;
  NXSAVE_READ_AUDIOFILEEX_FUNC read_ex;
  NXSAVE_FREE_FUNC release;
};

Readers g_readers;
std::string g_file;

constexpr int kRates[] = {0, 8000, 11025, 16000, 22050, 44100, 48000, -1};

// Touches every byte handed over, so that a buffer shorter than its result
// is a sanitizer error.
void CheckAudio(int result, char* audio) {
  if (result < 0) {
    Require(audio == nullptr, "a failed read hands over nothing");
    return;
  }
  Require(result % 2 == 0, "the result is whole 16-bit samples");
  unsigned sum = 0;
  for (int i = 0; i < result; ++i) sum += static_cast<unsigned char>(audio[i]);
  (void)sum;
  g_readers.release(audio);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  void* module = lorvane::fuzz::LoadModule(LORVANE_NXSAVE_LIB);
  g_readers = Readers{Bind<NXSAVE_WAV2PCM_FUNC>(module, "NXSave_Wav2PCM"),
                      Bind<NXSAVE_READ_AUDIOFILE_FUNC>(module, "NXSave_READ_AudioFile"),
                      Bind<NXSAVE_READ_AUDIOFILEEX_FUNC>(module, "NXSave_READ_AudioFileEx"),
                      Bind<NXSAVE_FREE_FUNC>(module, "NXSave_Free")};
  g_file = (lorvane::fuzz::ScratchFolder() / "input.wav").string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::string_view file = input.Rest();
  char* audio = nullptr;
  switch (choice % 3) {
    case 0: {
      const std::string exact(file);  // the reader gets exactly the image's bytes
      if (exact.empty()) return 0;
      CheckAudio(g_readers.wav2pcm(exact.data(), static_cast<int>(exact.size()), &audio), audio);
      break;
    }
    case 1:
      lorvane::fuzz::WriteFile(g_file, file);
      CheckAudio(g_readers.read(g_file.c_str(), &audio), audio);
      break;
    default: {
      lorvane::fuzz::WriteFile(g_file, file);
      int rate = kRates[(choice / 3) % (sizeof kRates / sizeof kRates[0])];
      const int result = g_readers.read_ex(g_file.c_str(), &audio, &rate);
      if (result >= 0) Require(rate > 0, "a read reports the rate of its result");
      CheckAudio(result, audio);
      break;
    }
  }
  return 0;
}

// Frames per second through the SDK's engine dispatch (NXEngine_GetFrame)
// against calling the tone engine's frame function directly, in the same
// run, on the same text. The dispatch should cost next to nothing: the
// ratio (through the SDK / direct) ought to stay at 0.98 or above.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nx_engine.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"
#include "lorvane_test_paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string LongText() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "several words make a sentence. ";
  return text;
}

// Frames per second of one full pass over the text.
template <typename NextFrame>
double FramesPerSecond(NextFrame next_frame) {
  int frames = 0;
  const auto start = Clock::now();
  while (next_frame()) ++frames;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return frames / seconds;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / "lorvane-bench-engine";
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  fs::copy_file(LORVANE_TONE_ENG_LIB, root / "bin" / "nx_eng.so");
  const std::string text = LongText();

  NXAPI_Init(root.c_str());
  ENGINE_INFO* voice = NXAPI_AddNewEngineInfo("bench", "f22", 100, root.c_str(), "eng", "F", 1252,
                                              "en-us", "px", 22050);
  if (voice == nullptr || NXAPI_LoadEngine(voice) != 0) {
    std::fprintf(stderr, "the tone voice could not be loaded\n");
    return 1;
  }
  // The same library instance the SDK bound, called directly.
  void* engine = dlopen((root / "bin" / "nx_eng.so").c_str(), RTLD_NOW);
  // The entry point the dispatch itself prefers.
  auto frame = reinterpret_cast<NX_TextToBufferEX_UserConfig_FUNC>(
      dlsym(engine, "NX_TextToBufferEX_UserConfig_ENG"));

  std::vector<char> buffer(1 << 16);
  std::vector<double> direct_rates, sdk_rates;
  for (int round = 0; round < 9; ++round) {
    int state = NX_FRAME_STATE_FIRST;
    int result = NX_FRAME_MORE;
    direct_rates.push_back(FramesPerSecond([&] {
      if (result != NX_FRAME_MORE) return false;
      int size = static_cast<int>(buffer.size());
      result = frame(0, text.c_str(), buffer.data(), &size, state, 1023, 0, nullptr, nullptr, 100,
                     100, 100, 0, 0, 0, 0);
      state = NX_FRAME_STATE_NEXT;
      return result >= 0;
    }));

    const int channel = NXEngine_OpenTTS(voice->nEngineID, text.c_str(), 100, 100, 100, 0, 0, 0, 0, 0, 0);
    bool finished = false;
    sdk_rates.push_back(FramesPerSecond([&] {
      if (finished) return false;
      const int got = NXEngine_GetFrame(nullptr, channel, buffer.data(), 0);
      finished = got < 0 || g_Process.Channels[channel].nState == NX_CHANNEL_FINISHED;
      return got >= 0;
    }));
    NXEngine_CloseTTS(channel);
  }
  std::sort(direct_rates.begin(), direct_rates.end());
  std::sort(sdk_rates.begin(), sdk_rates.end());
  const double direct = direct_rates[direct_rates.size() / 2];
  const double sdk = sdk_rates[sdk_rates.size() / 2];
  std::printf("engine frames (median of 9 passes, %zu-byte text)\n", text.size());
  std::printf("%-34s %12.0f frames/s\n", "tone engine called directly", direct);
  std::printf("%-34s %12.0f frames/s  ratio %.3f\n", "through NXEngine_GetFrame", sdk, sdk / direct);
  dlclose(engine);
  NXAPI_Exit();
  fs::remove_all(root);
  return 0;
}

// Audio produced per CPU second through the SDK's buffer output, against
// the tone engine's frames pulled directly, in the same run; and the cost
// per audio second of writing 1, 5 and 10 minutes of speech to a file,
// which must stay flat as the request grows.

#include <dlfcn.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nx_engine.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"
#include "lorvane_test_paths.h"

namespace {

namespace fs = std::filesystem;
constexpr double kRate = 22050.0;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// "hello " sounds for 1210 samples: about 18.2 words a second.
std::string Words(double audio_seconds) {
  const int words = static_cast<int>(audio_seconds * kRate / 1210.0) + 1;
  std::string text;
  for (int i = 0; i < words; ++i) text += "hello ";
  return text;
}

long g_bytes = 0;
void CountBytes(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER) g_bytes += param->nBufferSize;
}

// The whole request on this thread; returns the audio seconds produced.
double RunRequest(VOICE_INFO* handle, const std::string& text, int size) {
  g_bytes = 0;
  if (NXAPI_ReadySynthesize(handle, text.c_str(), -1, 0, size) != 0) return 0;
  if (InitSynthesize(&g_NXAPIDll, handle, 0) == 0) {
    while (Synthesize(nullptr, &g_NXAPIDll, handle) >= 0) {
    }
  }
  CloseSynthesize(&g_NXAPIDll, handle, -1);
  return g_bytes / 2.0 / kRate;
}

// The engine's frames pulled directly, with the word timing the SDK asks
// for too, so the comparison shows what the SDK adds.
double DirectAudioSeconds(NX_TextToBufferEX_UserConfig_FUNC frame, void* sync, const std::string& text) {
  std::vector<char> buffer(1 << 16);
  int state = NX_FRAME_STATE_FIRST;
  long bytes = 0;
  for (int result = NX_FRAME_MORE; result == NX_FRAME_MORE; state = NX_FRAME_STATE_NEXT) {
    int size = static_cast<int>(buffer.size());
    result = frame(0, text.c_str(), buffer.data(), &size, state, 1000, 0, nullptr, sync, 100, 100,
                   100, 0, 0, 0, 0);
    if (result >= 0) bytes += size;
  }
  return bytes / 2.0 / kRate;
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / "lorvane-bench-synthesis";
  fs::remove_all(work);
  fs::create_directories(work / "tone" / "bin");
  fs::copy_file(LORVANE_TONE_ENG_LIB, work / "tone" / "bin" / "nx_eng.so");
  fs::copy_file(LORVANE_NXCONV_LIB, work / "libnxconv.so");
  fs::copy_file(LORVANE_NXSAVE_LIB, work / "libnxsave.so");
  NXAPI_Init(work.c_str());
  ENGINE_INFO* voice = NXAPI_AddNewEngineInfo("tone", "f22", 100, (work / "tone").c_str(), "eng", "F",
                                              1252, "en-us", "px", 0);
  VOICE_INFO* handle = NXAPI_CreateHandle();
  if (voice == nullptr || handle == nullptr || NXAPI_SetEngineHandle(handle, voice) != 0) {
    std::fprintf(stderr, "the tone voice could not be set up\n");
    return 1;
  }
  NXAPI_SetEvent(handle, CountBytes, AUDIO_EVENT_AUDIO_BUFFER);
  void* engine = dlopen((work / "tone" / "bin" / "nx_eng.so").c_str(), RTLD_NOW);
  auto frame = reinterpret_cast<NX_TextToBufferEX_UserConfig_FUNC>(
      dlsym(engine, "NX_TextToBufferEX_UserConfig_ENG"));
  auto alloc_sync = reinterpret_cast<NX_AllocSyncInfo_New_FUNC>(dlsym(engine, "NX_AllocSyncInfo_New_ENG"));
  auto free_sync = reinterpret_cast<NX_FreeSyncInfo_New_FUNC>(dlsym(engine, "NX_FreeSyncInfo_New_ENG"));
  void* sync = alloc_sync();

  // Ten minutes of speech, so that the word tables a request sets up once
  // (a few megabytes, zeroed) weigh as they do for real requests.
  const std::string text = Words(600);
  std::vector<double> sdk, direct;
  for (int round = 0; round < 5; ++round) {
    double start = CpuSeconds();
    const double direct_audio = DirectAudioSeconds(frame, sync, text);
    direct.push_back(direct_audio / (CpuSeconds() - start));
    NXAPI_SetOutputBufferEx(handle, 0, -1);
    start = CpuSeconds();
    const double sdk_audio = RunRequest(handle, text, -1);
    sdk.push_back(sdk_audio / (CpuSeconds() - start));
  }
  std::sort(sdk.begin(), sdk.end());
  std::sort(direct.begin(), direct.end());
  std::printf("audio seconds per CPU second (median of 5, 10 min of speech)\n");
  std::printf("%-36s %10.0f\n", "tone engine frames with timing", direct[2]);
  std::printf("%-36s %10.0f  ratio %.3f\n", "SDK buffer output", sdk[2], sdk[2] / direct[2]);

  // Events: the same request with a mark before every word, heard with
  // words, sentences and marks on, against the event mask 0.
  std::string marked;
  for (int i = 0; i < 11000; ++i) marked += "<nxml_mark name=\"m" + std::to_string(i) + "\"/>hello ";
  std::vector<double> with_events, without_events;
  const int all_events = AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_WORD |
                         AUDIO_EVENT_SENTENCE | AUDIO_EVENT_SEGMENT;
  NXAPI_SetOutputBufferEx(handle, 0, -1);
  for (int round = 0; round < 5; ++round) {
    NXAPI_SetEvent(handle, CountBytes, all_events);
    double start = CpuSeconds();
    const double heard = RunRequest(handle, marked, -1);
    with_events.push_back(heard / (CpuSeconds() - start));
    NXAPI_SetEvent(handle, CountBytes, 0);
    start = CpuSeconds();
    RunRequest(handle, marked, -1);
    without_events.push_back(heard / (CpuSeconds() - start));
  }
  std::sort(with_events.begin(), with_events.end());
  std::sort(without_events.begin(), without_events.end());
  std::printf("events: 10 min of speech with a mark before every word, audio seconds per CPU second\n");
  std::printf("%-36s %10.0f\n", "event mask 0", without_events[2]);
  std::printf("%-36s %10.0f  ratio %.3f\n", "audio, words, sentences, marks", with_events[2],
              with_events[2] / without_events[2]);
  NXAPI_SetEvent(handle, CountBytes, AUDIO_EVENT_AUDIO_BUFFER);

  std::printf("file output, CPU milliseconds per audio second\n");
  for (int minutes : {1, 5, 10}) {
    const std::string long_text = Words(minutes * 60.0);
    NXAPI_SetOutputFile(handle, (work / "out.wav").c_str(), 5);
    const double start = CpuSeconds();
    RunRequest(handle, long_text, 0);
    const double cpu = CpuSeconds() - start;
    std::printf("%2d min %10.3f ms\n", minutes, cpu * 1000.0 / (minutes * 60.0));
  }
  free_sync(sync);
  dlclose(engine);
  NXAPI_ReleaseHandle(handle);
  NXAPI_Exit();
  fs::remove_all(work);
  return 0;
}

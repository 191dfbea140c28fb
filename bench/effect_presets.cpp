// Every effect preset's speed at 22,050 Hz, in audio seconds per CPU second,
// through NXEffect_Open and NXEffect_GetBuffer in blocks of 1600 samples,
// beside sox doing the nearest effect on the same speech (sox as a child
// process, its CPU time from the children's rusage) in the same run. Then
// the SDK's whole request on the espeak voice with each preset against the
// plain request: the CPU the effect path adds, beside the preset's own cost
// on the same audio, shows whether the path adds anything but the effect.
//
// Aims: every preset at least 200 times real time on one core; the presets
// built on the time stretch (1, 2, 10, 13) no slower than sox's tempo with
// the same stretch.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "espeak_worker.h"
#include "linking/nxapi_dll.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;
constexpr int kBlockSamples = 1600;
constexpr int kRounds = 3;
constexpr int kEffectRounds = 5;
constexpr double kAimRealTime = 200.0;
constexpr std::uint32_t kWorkerPatienceMs = 10000;

// The sox effect nearest each preset (none for the pre-emphasis shaper),
// and for the presets built on the time stretch the tempo of the same
// stretch: sox's tempo f shortens by f where our stretch s lengthens by s.
struct Peer {
  int preset;
  const char* sox;    // arguments after the file names; null: none near
  const char* tempo;  // null: not stretch-based
};
const Peer kPeers[] = {
    {0, nullptr, nullptr},
    {1, "pitch 800", "tempo 0.63"},
    {2, "pitch -500", "tempo 1.335"},
    {3, "echo 0.8 0.9 100 0.5", nullptr},
    {4, "flanger", nullptr},
    {5, nullptr, nullptr},
    {6, "flanger", nullptr},
    {7, "tremolo 6 40", nullptr},
    {8, "tremolo 9 60", nullptr},
    {9, "flanger", nullptr},
    {10, "pitch 702 tempo 1.5", "tempo 1.5"},
    {11, "pitch 500", nullptr},
    {12, "pitch -1200", nullptr},
    {13, "pitch -617 tempo 0.5", "tempo 0.5"},
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The frames the SDK handed the effect during a request, recorded by a shim
// in front of the library's buffer call, so that the preset alone can be
// timed on exactly the same frames.
std::vector<std::vector<char>> g_frames;
NXEFFECT_GETBUFFER_FUNC g_library_get_buffer = nullptr;

int RecordingGetBuffer(void* handle, const void* pcm, int32_t length, char** out) {
  const auto* bytes = static_cast<const char*>(pcm);
  g_frames.emplace_back(bytes, bytes + length);
  return g_library_get_buffer(handle, pcm, length, out);
}

// CPU of this process (all its threads), or of its waited-for children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// The speech, through the SDK's buffer output.
std::vector<char> g_heard;
void Collect(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id != AUDIO_EVENT_AUDIO_BUFFER || param->nBufferSize <= 0) return;
  const auto* bytes = static_cast<const char*>(param->pAudioBuffer);
  g_heard.insert(g_heard.end(), bytes, bytes + param->nBufferSize);
}

// One whole request; its CPU seconds (all threads), the audio in g_heard.
double SpeakCpu(VOICE_INFO* handle, const std::string& text) {
  nxespeak_worker_await_idle(kWorkerPatienceMs);
  g_heard.clear();
  const double start = CpuSeconds(RUSAGE_SELF);
  NXAPI_Synthesize(handle, text.c_str(), -1, 0, 0);
  nxespeak_worker_await_idle(kWorkerPatienceMs);
  return CpuSeconds(RUSAGE_SELF) - start;
}

// The preset alone on `frames`, one buffer call each, straight into the
// library: CPU seconds of this thread, or a negative value when it refuses.
double PresetCpu(const NXEFFECT_DLL& effect, int preset, const std::vector<std::vector<char>>& frames) {
  const double start = ThreadCpuSeconds();
  void* handle = effect.open(preset, kRate);
  if (handle == nullptr) return -1.0;
  for (const std::vector<char>& frame : frames) {
    char* out = nullptr;
    if (g_library_get_buffer(handle, frame.data(), static_cast<int>(frame.size()), &out) < 0) {
      effect.close(handle);
      return -1.0;
    }
    effect.free(out);
  }
  effect.close(handle);
  return ThreadCpuSeconds() - start;
}

std::vector<std::vector<char>> Blocks(const std::vector<char>& pcm) {
  const std::size_t block = kBlockSamples * sizeof(int16_t);
  std::vector<std::vector<char>> blocks;
  for (std::size_t at = 0; at + 1 < pcm.size(); at += block) {
    const std::size_t length = std::min(block, pcm.size() - at) & ~std::size_t{1};
    blocks.emplace_back(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                        pcm.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  return blocks;
}

void WriteWav(const fs::path& path, const std::vector<char>& pcm) {
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const auto size = static_cast<std::uint32_t>(pcm.size());
  std::ofstream out(path, std::ios::binary);
  out << "RIFF" << le32(36 + size) << "WAVEfmt " << le32(16) << le16(1) << le16(1) << le32(kRate) << le32(kRate * 2)
      << le16(2) << le16(16) << "data" << le32(size);
  out.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
}

bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// sox on the WAV file with `effect`: CPU seconds of the child, negative
// when it failed.
double SoxCpu(const fs::path& wav, const std::string& effect) {
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  const std::string command = "sox -q " + wav.string() + " -n " + effect + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return -1.0;
  return CpuSeconds(RUSAGE_CHILDREN) - before;
}

std::string Paragraph(int sentences) {
  const char* kSentences[] = {
      "The quick brown fox jumps over the lazy dog, and the dog does not seem to mind at all. ",
      "Screen readers speak every line a user moves to, so speech has to start at once. ",
      "A voice effect changes the character of speech without changing what is said. ",
  };
  std::string text;
  for (int i = 0; i < sentences; ++i) text += kSentences[i % 3];
  return text;
}

}  // namespace

int main() {
  const fs::path effect_library = fs::path(LORVANE_STAGE_DIR) / "KSN_Lorvane" / "bin" / "libnxeffect.so";
  if (!fs::exists(effect_library)) {
    std::fprintf(stderr, "the effect library is not staged at %s\n", effect_library.c_str());
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / "lorvane-bench-effects";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(LORVANE_NXCONV_LIB, work / "libnxconv.so");
  fs::copy_file(LORVANE_NXSAVE_LIB, work / "libnxsave.so");
  fs::copy_file(effect_library, work / "libnxeffect.so");
  NXAPI_Init(work.c_str());
  NXEFFECT_DLL& effect = g_NXAPIDll.nxeffect;
  g_library_get_buffer = effect.getBuffer;
  ENGINE_INFO* voice =
      NXAPI_AddNewEngineInfo("espeak-en", "m22", 100, LORVANE_ESPEAK_ENG_ROOT, "eng", "M", 65001, "en-us", "px", 0);
  VOICE_INFO* handle = NXAPI_CreateHandle();
  if (!effect.bLinked || effect.open == nullptr || voice == nullptr || handle == nullptr ||
      NXAPI_SetEngineHandle(handle, voice) != 0 || NXAPI_SetOutputBufferEx(handle, 0, 0) != 0) {
    std::fprintf(stderr, "the effect library or the espeak voice could not be set up\n");
    return 1;
  }
  NXAPI_SetEvent(handle, Collect, AUDIO_EVENT_AUDIO_BUFFER);

  const std::string text = Paragraph(8);
  SpeakCpu(handle, text);  // espeak-ng starts up on the first request
  const std::vector<double> plain_cpu{SpeakCpu(handle, text), SpeakCpu(handle, text), SpeakCpu(handle, text)};
  const std::vector<char> speech = g_heard;
  const double audio_seconds = static_cast<double>(speech.size()) / 2 / kRate;
  const fs::path wav = work / "speech.wav";
  WriteWav(wav, speech);
  const bool sox = HaveSox();
  const std::vector<std::vector<char>> blocks = Blocks(speech);

  std::printf("effect presets at %d Hz on %.1f s of espeak speech, blocks of %d samples, median of %d\n", kRate,
              audio_seconds, kBlockSamples, kRounds);
  std::printf("audio seconds per CPU second; aim: every preset >= %.0f; stretch presets >= sox tempo\n", kAimRealTime);
  std::printf("%-6s %10s %8s   %-22s %10s   %-12s %10s %8s\n", "preset", "ours", "/aim", "sox nearest", "sox",
              "sox tempo", "sox", "ours/it");
  for (const Peer& peer : kPeers) {
    std::vector<double> ours, nearest, tempo;
    for (int round = 0; round < kRounds; ++round) {
      ours.push_back(PresetCpu(effect, peer.preset, blocks));
      if (sox && peer.sox != nullptr) nearest.push_back(SoxCpu(wav, peer.sox));
      if (sox && peer.tempo != nullptr) tempo.push_back(SoxCpu(wav, peer.tempo));
    }
    const double our_speed = audio_seconds / Median(ours);
    std::printf("%-6d %10.0f %8.2f", peer.preset, our_speed, our_speed / kAimRealTime);
    if (!sox) {
      std::printf("   (sox is not installed: ./lorvane.sh setup installs it)\n");
      continue;
    }
    if (peer.sox != nullptr) {
      std::printf("   %-22s %10.0f", peer.sox, audio_seconds / Median(nearest));
    } else {
      std::printf("   %-22s %10s", "(none near)", "-");
    }
    if (peer.tempo != nullptr) {
      const double tempo_speed = audio_seconds / Median(tempo);
      std::printf("   %-12s %10.0f %8.2f", peer.tempo, tempo_speed, our_speed / tempo_speed);
    }
    std::printf("\n");
  }

  // The SDK with each preset against the plain request, CPU milliseconds
  // per second of the engine's speech: what the request with the effect
  // costs more, beside the preset alone on the very frames the SDK gave it.
  std::printf("\nSDK buffer output on the espeak voice, CPU ms per second of speech, median of %d\n", kEffectRounds);
  std::printf("plain request %.2f ms\n", Median(plain_cpu) * 1000.0 / audio_seconds);
  std::printf("%-6s %8s %10s %12s %14s %12s\n", "preset", "frames", "request", "path adds", "preset alone",
              "adds/alone");
  for (int preset = 0; preset <= NXAPI_EFFECT_LAST; ++preset) {
    // One request, untimed, records the frames.
    NXAPI_SetEffect(handle, preset);
    g_frames.clear();
    effect.getBuffer = RecordingGetBuffer;
    SpeakCpu(handle, text);
    effect.getBuffer = g_library_get_buffer;
    std::vector<double> request, adds, alone;
    for (int round = 0; round < kEffectRounds; ++round) {
      NXAPI_SetEffect(handle, NXAPI_EFFECT_NONE);
      const double without = SpeakCpu(handle, text);
      NXAPI_SetEffect(handle, preset);
      const double with_effect = SpeakCpu(handle, text);
      request.push_back(with_effect);
      adds.push_back(with_effect - without);
      alone.push_back(PresetCpu(effect, preset, g_frames));
    }
    const std::size_t frame_count = g_frames.size();
    const double to_ms = 1000.0 / audio_seconds;
    std::printf("%-6d %8zu %10.2f %12.2f %14.2f %12.2f\n", preset, frame_count, Median(request) * to_ms,
                Median(adds) * to_ms, Median(alone) * to_ms, Median(adds) / Median(alone));
  }
  NXAPI_SetEffect(handle, NXAPI_EFFECT_NONE);
  NXAPI_ReleaseHandle(handle);
  NXAPI_Exit();
  fs::remove_all(work);
  return 0;
}

// Device output latency with the tone voice on the paced null device:
// from NXAPI_Speak to the first block sounding (the first word event, which
// the playback library raises as it writes its first block), against the
// time the tone engine needs for its first frame in the same run; and from
// NXAPI_Stop to silence (the library's end-of-playback event, sent once the
// device has been reset), against one engine frame, the step a stop waits
// for at most.

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scoped_env.h"
#include "engine/nx_engine.h"
#include "nxapi/nxapi.h"
#include "platform/event.h"
#include "lorvane_test_paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Turns a steady_clock duration into fractional milliseconds, so every figure below shares one
// unit.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One round's record: OnEvent stamps the times and sets the events, and main waits on word and
// ended. A fresh Marks is made each round, so no timestamp carries over from the last stop.
struct Marks {
  Clock::time_point first_word;
  Clock::time_point play_end;
  platform::Event word;
  platform::Event ended;
  platform::Event ready;
  bool seen_word = false;
};
// OnEvent reads through this pointer, so main points it at the round's Marks before NXAPI_Speak
// and clears it only after waiting for the end of playback.
Marks* g_marks = nullptr;

// The moment the synthesis thread reports the device paused for a stop.
std::atomic<bool> g_paused_seen{false};
// Written before g_paused_seen is set to true; main reads it only after seeing the flag.
Clock::time_point g_paused_at;

void OnLog(const char*, const char* message, int, void*) {
  // Only the first matching trace after main resets the flag is kept, so later traces of the same
  // stop do not move the timestamp.
  if (std::strstr(message, "playback paused for the stop") != nullptr && !g_paused_seen) {
    g_paused_at = Clock::now();
    g_paused_seen = true;
  }
}

// Traces are let through only around the stop: during synthesis they would
// weigh on the other figure.
constexpr int kTraceLevel = NXAPI_LOG_TRACE;
// Held outside the stop window so that the log callback does almost nothing while the first-block
// figure is being taken.
constexpr int kErrorLevel = NXAPI_LOG_ERROR;

void OnEvent(VOICE_INFO*, int id, EVENT_PARAM*) {
  // Only the first word event of a round counts; seen_word keeps later words from moving
  // first_word.
  if (id == AUDIO_EVENT_WORD && !g_marks->seen_word) {
    g_marks->first_word = Clock::now();
    g_marks->seen_word = true;
    g_marks->word.Set();
  }
  if (id == AUDIO_EVENT_PLAY_END) {
    // The time is stamped before the event is set, so main, woken by ended, reads a time already
    // written.
    g_marks->play_end = Clock::now();
    g_marks->ended.Set();
  }
  if (id == AUDIO_EVENT_READY_PLAY) g_marks->ready.Set();
}

// Takes a copy, so the caller's order is kept. Every vector passed here holds nine values, so
// index 4 is the middle one.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The engine's first frame of `text`, called directly.
double EngineFirstFrameMs(NX_TextToBufferEX_UserConfig_FUNC frame, void* sync, const std::string& text) {
  // size goes in as the buffer's capacity; the engine may write back the size it produced.
  std::vector<char> buffer(1 << 16);
  int size = static_cast<int>(buffer.size());
  // Only the first-frame call is timed. The abandon call after it ends the engine's work on the
  // text, so the next round starts from the beginning again.
  const auto start = Clock::now();
  frame(0, text.c_str(), buffer.data(), &size, NX_FRAME_STATE_FIRST, 1000, 0, nullptr, sync, 100, 100, 100, 0,
        0, 0, 0);
  const double ms = Ms(Clock::now() - start);
  // Reset because the timed call may have overwritten it with the produced size.
  size = static_cast<int>(buffer.size());
  frame(0, text.c_str(), buffer.data(), &size, NX_FRAME_STATE_ABANDON, 1000, 0, nullptr, nullptr, 100, 100, 100,
        0, 0, 0, 0);
  return ms;
}

}  // namespace

int main() {
  lorvane::test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "null");
  const fs::path work = fs::temp_directory_path() / "lorvane-bench-device";
  // copy_file fails when the target already exists, so anything left by an earlier run is removed
  // first.
  fs::remove_all(work);
  fs::create_directories(work / "tone" / "bin");
  fs::copy_file(LORVANE_TONE_ENG_LIB, work / "tone" / "bin" / "nx_eng.so");
  fs::copy_file(LORVANE_NXPLAY_LIB, work / "libnxplay.so");
  fs::copy_file(LORVANE_NXCONV_LIB, work / "libnxconv.so");
  NXAPI_Init(work.c_str());
  ENGINE_INFO* voice = NXAPI_AddNewEngineInfo("tone", "f22", 100, (work / "tone").c_str(), "eng", "F", 1252,
                                              "en-us", "px", 0);
  VOICE_INFO* handle = NXAPI_CreateHandle();
  if (voice == nullptr || handle == nullptr || NXAPI_SetEngineHandle(handle, voice) != 0 ||
      NXAPI_SetOutputAudio(handle, NXAPI_AUDIO_FORMAT{1, 16, 22050, -1}) != 0) {
    std::fprintf(stderr, "the tone voice or the playback library could not be set up\n");
    return 1;
  }
  NXAPI_SetEvent(handle, OnEvent, AUDIO_EVENT_WORD | AUDIO_EVENT_PLAY_END | AUDIO_EVENT_READY_PLAY);
  // The same engine file is also opened here so that its frame function can be timed without the
  // SDK in between.
  void* engine = dlopen((work / "tone" / "bin" / "nx_eng.so").c_str(), RTLD_NOW);
  auto frame = reinterpret_cast<NX_TextToBufferEX_UserConfig_FUNC>(
      dlsym(engine, "NX_TextToBufferEX_UserConfig_ENG"));
  auto alloc_sync = reinterpret_cast<NX_AllocSyncInfo_New_FUNC>(dlsym(engine, "NX_AllocSyncInfo_New_ENG"));
  auto free_sync = reinterpret_cast<NX_FreeSyncInfo_New_FUNC>(dlsym(engine, "NX_FreeSyncInfo_New_ENG"));
  // One sync object serves the first-frame call of every round and is freed once at the end.
  void* sync = alloc_sync != nullptr ? alloc_sync() : nullptr;
  if (frame == nullptr || sync == nullptr) {
    std::fprintf(stderr, "the tone engine could not be loaded directly\n");
    return 1;
  }

  std::string text;
  // The text is long enough that playback is still running when the stop comes 200 ms after the
  // first word.
  for (int i = 0; i < 200; ++i) text += "Speaking on the device. ";
  NXAPI_SetCallback4Log(nullptr, OnLog);
  // Only errors reach OnLog while synthesis runs; the trace level needed to see the pause message
  // is allowed only around NXAPI_Stop.
  NXAPI_SetCallback4LogFilter(nullptr, kErrorLevel);
  std::vector<double> first_audio, first_frame, to_silence, to_end, stop_returns;
  for (int round = 0; round < 9; ++round) {
    // The engine figure is taken in every round, so both medians come from the same run and
    // conditions.
    first_frame.push_back(EngineFirstFrameMs(frame, sync, text));
    Marks marks;
    g_marks = &marks;
    const auto spoken = Clock::now();
    if (NXAPI_Speak(handle, text.c_str(), -1, 0) != 0 || marks.word.Wait(10000) != platform::WaitResult::kSignalled) {
      std::fprintf(stderr, "no audio reached the device\n");
      return 1;
    }
    first_audio.push_back(Ms(marks.first_word - spoken));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Reset before the filter is raised, so only a trace from this stop can set the time.
    g_paused_seen = false;
    NXAPI_SetCallback4LogFilter(nullptr, kTraceLevel);
    const auto stopped = Clock::now();
    NXAPI_Stop(handle);
    // How long the call itself blocks, kept apart from the time until the device is actually
    // silent.
    stop_returns.push_back(Ms(Clock::now() - stopped));
    marks.ended.Wait(10000);
    NXAPI_SetCallback4LogFilter(nullptr, kErrorLevel);
    if (!g_paused_seen) {
      std::fprintf(stderr, "the stop did not pause the device\n");
      return 1;
    }
    to_silence.push_back(Ms(g_paused_at - stopped));
    to_end.push_back(Ms(marks.play_end - stopped));
    g_marks = nullptr;
  }
  // Worked example: a 2 ms engine frame and 6 ms to silence give a ratio of 3. The overhead below
  // is a difference of two medians, not the median of the differences.
  const double engine_ms = Median(first_frame);
  std::printf("device output with the tone voice (median of 9, milliseconds)\n");
  std::printf("%-40s %8.2f\n", "tone engine, first frame", engine_ms);
  std::printf("%-40s %8.2f  SDK and library overhead %.2f (aim <= 15)\n", "NXAPI_Speak to first block sounding",
              Median(first_audio), Median(first_audio) - engine_ms);
  std::printf("%-40s %8.2f  ratio to one engine frame %.2f (aim <= 10 ms)\n", "NXAPI_Stop to device silent",
              Median(to_silence), Median(to_silence) / engine_ms);
  std::printf("%-40s %8.2f\n", "NXAPI_Stop to end of playback event", Median(to_end));
  std::printf("%-40s %8.2f\n", "NXAPI_Stop returns", Median(stop_returns));
  // sync came from the engine library, so it is returned through that library's free function
  // before the SDK shuts down.
  free_sync(sync);
  NXAPI_ReleaseHandle(handle);
  NXAPI_Exit();
  fs::remove_all(work);
  return 0;
}

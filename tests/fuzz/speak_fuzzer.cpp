// Speak through the plug-in's exports, as a screen reader drives it: the
// staged plug-in loaded by path from a copy of the test stage, the tone
// voices, the null sound device without pacing. Each text must end in an
// index of -1 within a generous time; attributes and voices change between
// texts as a host changes them.
//
// Input: one byte choosing the voice (bits 0-1) and whether an attribute
// changes (bit 2), one the attribute, one its value, then the text.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lorvane_exports.h"
#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"

namespace {

namespace fs = std::filesystem;
using lorvane::fuzz::Require;

struct Exports {
  int (*InitializeDLL)(const char*);
  int (*Speak)(const char*);
  int (*Stop)();
  void (*ChangeVoice)(const char*);
  int (*SetAttribute)(int, int);
  void (*SetCallback)(IndexCallback);
};

Exports g_plugin;

// Request ends seen by the index callback since the last Speak.
std::mutex g_mutex;
std::condition_variable g_ended;
int g_ends = 0;

void OnIndex(int index) {
  if (index != -1) return;
  std::lock_guard lock(g_mutex);
  ++g_ends;
  g_ended.notify_all();
}

// Waits for the end of the request for 20 seconds of this process's life,
// far above any text libFuzzer makes: only a request that never ends waits
// this long. The time is counted in short slices, and a slice that took far
// longer than asked (the process was stopped, as a busy machine may do) does
// not count, so that only a real hang fails.
bool WaitForEnd() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kSlice = std::chrono::milliseconds(100);
  constexpr int kSlices = 200;
  std::unique_lock lock(g_mutex);
  for (int counted = 0; counted < kSlices;) {
    const Clock::time_point start = Clock::now();
    if (g_ended.wait_for(lock, kSlice, [] { return g_ends > 0; })) return true;
    if (Clock::now() - start < 10 * kSlice) ++counted;
  }
  return false;
}

template <typename Function>
void Resolve(void* library, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(platform::GetSymbol(library, name));
  Require(*slot != nullptr, "the plug-in lacks an export");
}

constexpr const char* kVoices[] = {"tone", "tone-de", "tone-bn", "no-such-voice"};
const char* g_voice = kVoices[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path& scratch = lorvane::fuzz::ScratchFolder();
  const fs::path stage = scratch / "stage";
  fs::copy(LORVANE_TEST_STAGE_DIR, stage, fs::copy_options::recursive);
  fs::create_directories(scratch / "tmp");
  setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
  setenv("LORVANE_LOG_DIR", (scratch / "logs").c_str(), 1);
  setenv("LORVANE_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
  setenv("LORVANE_AUDIO_DEVICE", "null,fast", 1);
  setenv("LORVANE_LOG_CONSOLE", "0", 1);
  void* library = platform::OpenLibrary((stage / "KSN_Lorvane" / "bin" / "libKSN_Lorvane.so").string());
  Require(library != nullptr, "the plug-in loads");
  Resolve(library, "InitializeDLL", &g_plugin.InitializeDLL);
  Resolve(library, "Speak", &g_plugin.Speak);
  Resolve(library, "Stop", &g_plugin.Stop);
  Resolve(library, "ChangeVoice", &g_plugin.ChangeVoice);
  Resolve(library, "SetAttribute", &g_plugin.SetAttribute);
  Resolve(library, "SetCallback", &g_plugin.SetCallback);
  g_plugin.SetCallback(&OnIndex);
  Require(g_plugin.InitializeDLL("") == 0, "the plug-in initializes on the test voices");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::uint8_t attribute = input.Byte();
  const std::uint8_t value = input.Byte();
  const std::string text(input.Rest());

  const char* voice = kVoices[choice & 3];
  if (voice != g_voice) {
    g_plugin.ChangeVoice(voice);
    g_voice = voice;
  }
  // Attributes 0 to 3 (one of them unknown), percentages -28 to 227.
  if ((choice & 4) != 0) g_plugin.SetAttribute(attribute & 3, static_cast<int>(value) - 28);

  {
    std::lock_guard lock(g_mutex);
    g_ends = 0;
  }
  if (g_plugin.Speak(text.c_str()) != 0) return 0;
  Require(WaitForEnd(), "a spoken text ends with -1");
  return 0;
}

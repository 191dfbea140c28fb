// Requests with a voice effect, through every output, with an effect module
// faked in the test: the handle's own effect, effects named in SSML voice
// names, effects that lengthen speech past the block, and a missing module.
//
// The fake repeats every sample `preset` times, so the expected audio of any
// request is its plain audio with each sample repeated, whatever the frame
// boundaries; the real library's own output is checked in
// test_effect_library.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/scoped_env.h"
#include "../support/tone_voice_fixture.h"
#include "../support/wav_files.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;
constexpr int kRawFormat = 0;
constexpr int kSsmlUtf8 = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr std::uint32_t kPatienceMs = 60000;

// What the fake module saw, for the whole process.
struct FakeEffectLog {
  std::mutex mutex;
  std::multiset<int> opened;            // presets, one per open
  std::map<int, std::size_t> bytes_in;  // by preset
  std::atomic<int> open_now{0};

  void Clear() {
    std::lock_guard lock(mutex);
    opened.clear();
    bytes_in.clear();
  }
};
FakeEffectLog* g_log = nullptr;

void* FakeOpen(int32_t preset, int32_t rate) {
  if (preset < 0 || preset > NXAPI_EFFECT_LAST || rate != kRate) return nullptr;
  {
    std::lock_guard lock(g_log->mutex);
    g_log->opened.insert(preset);
  }
  ++g_log->open_now;
  return new int32_t(preset);
}

// How many times the fake writes `sample` under `preset`: the preset's
// number of times, except preset 3, which doubles only even samples and so
// lengthens speech by an uneven ratio that differs from frame to frame.
int Repeats(int preset, int16_t sample) {
  if (preset == 3) return (sample & 1) == 0 ? 2 : 1;
  return std::max(1, preset);
}

std::vector<int16_t> Apply(int preset, const int16_t* samples, std::size_t count) {
  std::vector<int16_t> result;
  for (std::size_t i = 0; i < count; ++i) result.insert(result.end(), Repeats(preset, samples[i]), samples[i]);
  return result;
}

int FakeGetBuffer(void* handle, const void* pcm, int32_t length, char** out) {
  if (pcm == nullptr || length <= 0) return NXEFFECT_INPUT_ERROR;
  const int32_t preset = *static_cast<int32_t*>(handle);
  {
    std::lock_guard lock(g_log->mutex);
    g_log->bytes_in[preset] += static_cast<std::size_t>(length);
  }
  const std::vector<int16_t> result =
      Apply(preset, static_cast<const int16_t*>(pcm), static_cast<std::size_t>(length / 2));
  const std::size_t bytes = result.size() * sizeof(int16_t);
  *out = static_cast<char*>(std::malloc(bytes));
  std::memcpy(*out, result.data(), bytes);
  return static_cast<int>(bytes);
}

void FakeFree(void* buffer) { std::free(buffer); }

void FakeClose(void* handle) {
  --g_log->open_now;
  delete static_cast<int32_t*>(handle);
}

std::vector<char> Expected(const std::vector<char>& plain, int preset) {
  const std::vector<int16_t> result =
      Apply(preset, reinterpret_cast<const int16_t*>(plain.data()), plain.size() / sizeof(int16_t));
  const auto* bytes = reinterpret_cast<const char*>(result.data());
  return {bytes, bytes + result.size() * sizeof(int16_t)};
}

// Collects a handle's buffer events and its end.
struct Listener {
  std::mutex mutex;
  std::vector<char> audio;
  platform::Event ready;
};

void Listen(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
  auto* listener = static_cast<Listener*>(NXAPI_GetUserData(handle));
  if (id == AUDIO_EVENT_AUDIO_BUFFER && param->nBufferSize > 0) {
    std::lock_guard lock(listener->mutex);
    const auto* bytes = static_cast<const char*>(param->pAudioBuffer);
    listener->audio.insert(listener->audio.end(), bytes, bytes + param->nBufferSize);
  }
  if (id == AUDIO_EVENT_READY_PLAY) listener->ready.Set();
}

class EffectRequests : public SdkTest {
 protected:
  EffectRequests() : device_env_("LORVANE_AUDIO_DEVICE", ("wav:" + played_.string() + ",fast").c_str()) {}

  void SetUp() override {
    InstallDeviceModules();
    fs::copy_file(LORVANE_NXSSML_LIB, work_.path() / LibraryFile("libnxssml"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    g_log = &effects_;
    NXEFFECT_DLL& effect = g_NXAPIDll.nxeffect;
    effect.bLinked = 1;
    effect.open = FakeOpen;
    effect.getBuffer = FakeGetBuffer;
    effect.free = FakeFree;
    effect.close = FakeClose;
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
    ASSERT_EQ(NXAPI_SetUserData(handle_, &listener_), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
  }
  void TearDown() override {
    NXAPI_ReleaseHandle(handle_);
    EXPECT_EQ(effects_.open_now, 0) << "an effect handle was left open";
    g_log = nullptr;
  }

  // The audio of one request through `output`, run to its end.
  std::vector<char> Speak(const std::string& output, const std::string& text, int type = 0) {
    listener_.audio.clear();
    const fs::path file = scratch_.path() / "out.pcm";
    if (output == "buffer, whole request") {
      EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 0), 0);
      EXPECT_EQ(NXAPI_Synthesize(handle_, text.c_str(), -1, type, 0), 0);
      return listener_.audio;
    }
    if (output == "buffer, blocks") {
      EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
      return SpeakAsync(text, type, [this] { return listener_.audio; });
    }
    if (output == "device") {
      EXPECT_EQ(NXAPI_SetOutputAudio(handle_, NXAPI_AUDIO_FORMAT{1, 16, kRate, -1}), 0);
      return SpeakAsync(text, type, [this] { return WavBytes(played_); });
    }
    EXPECT_EQ(NXAPI_SetOutputFile(handle_, file.string().c_str(), kRawFormat), 0);
    if (output == "file, whole request") {
      EXPECT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, type), 0);
    } else {
      EXPECT_EQ(NXAPI_TextToFile(handle_, text.c_str(), -1, type), 0);
    }
    return ReadBytes(file);
  }

  std::vector<char> SpeakAsync(const std::string& text, int type, const std::function<std::vector<char>()>& heard) {
    EXPECT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, type), 0);
    EXPECT_EQ(listener_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled) << "the request never ended";
    EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
    std::lock_guard lock(listener_.mutex);
    return heard();
  }

  fs::path played_ = scratch_.path() / "played.wav";
  ScopedEnv device_env_;
  FakeEffectLog effects_;
  Listener listener_;
  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
};

const char* const kOutputs[] = {"buffer, whole request", "buffer, blocks", "device", "file, whole request",
                                "file, streamed"};

// Every output carries exactly the effect's output of the plain speech:
// nothing of a frame lost, nothing twice. Twice the frame fits the block
// assembly's work buffer, eight times does not (what does not fit goes out
// with the next blocks), and an uneven stretch leaves words whose lengths
// must follow it for the device to play the end.
TEST_F(EffectRequests, EveryOutputCarriesTheEffectOfEveryFrame) {
  const std::string text = "Hello world. The effect lengthens every frame of this text.";
  for (const char* output : kOutputs) {
    ASSERT_EQ(NXAPI_SetEffect(handle_, NXAPI_EFFECT_NONE), 0);
    const std::vector<char> plain = Speak(output, text);
    ASSERT_GT(plain.size(), 20000u) << output;
    for (const int preset : {2, 3, 8}) {
      ASSERT_EQ(NXAPI_SetEffect(handle_, preset), 0);
      const std::vector<char> heard = Speak(output, text);
      const std::vector<char> expected = Expected(plain, preset);
      EXPECT_EQ(heard.size(), expected.size()) << output << ", preset " << preset;
      EXPECT_TRUE(heard == expected) << output << ", preset " << preset;
    }
  }
}

TEST_F(EffectRequests, SsmlVoiceNamesChooseTheirOwnEffectAndOtherVoicesKeepTheirs) {
  const fs::path other_root = InstallToneEngine(scratch_.path(), "other");
  ASSERT_NE(AddToneEngineInfo("other", other_root), nullptr);
  const std::string text =
      "<speak>One. <voice name=\"other\">Two.</voice> <voice name=\"tone_effect8\">Three.</voice> Four.</speak>";
  // Without the module the effect is skipped: the plain speech.
  g_NXAPIDll.nxeffect.bLinked = 0;
  const std::vector<char> plain = Speak("buffer, whole request", text, kSsmlUtf8);
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(effects_.opened.empty());
  g_NXAPIDll.nxeffect.bLinked = 1;

  // Named in the voice name only: only that segment is lengthened.
  std::vector<char> heard = Speak("buffer, whole request", text, kSsmlUtf8);
  EXPECT_EQ(effects_.opened, (std::multiset<int>{8}));
  EXPECT_EQ(heard.size(), plain.size() + 7 * effects_.bytes_in[8]);

  // The handle's effect covers the segments in its own voice ("One.",
  // "Four." and the space between the voices), never the other voice's,
  // and the named effect still wins in its segment.
  effects_.Clear();
  ASSERT_EQ(NXAPI_SetEffect(handle_, 2), 0);
  heard = Speak("buffer, whole request", text, kSsmlUtf8);
  EXPECT_EQ(effects_.opened.count(8), 1u);
  EXPECT_GE(effects_.opened.count(2), 2u);
  EXPECT_EQ(effects_.opened.size(), effects_.opened.count(2) + 1);
  EXPECT_EQ(heard.size(), plain.size() + effects_.bytes_in[2] + 7 * effects_.bytes_in[8]);
  EXPECT_LT(effects_.bytes_in[2] + effects_.bytes_in[8], plain.size()) << "the other voice went through an effect";
}

TEST_F(EffectRequests, WithoutTheEffectModuleSpeechIsUnchanged) {
  const std::string text = "Hello world.";
  const std::vector<char> plain = Speak("file, whole request", text);
  g_NXAPIDll.nxeffect.bLinked = 0;
  ASSERT_EQ(NXAPI_SetEffect(handle_, 2), 0);
  for (const char* output : kOutputs) EXPECT_TRUE(Speak(output, text) == plain) << output;
  EXPECT_TRUE(effects_.opened.empty());
}

TEST_F(EffectRequests, SetEffectTakesNoneOrAPresetAndRefusesTheRest) {
  struct Case {
    int effect;
    int result;
  };
  const Case cases[] = {
      {NXAPI_EFFECT_NONE, 0},      {0, 0}, {13, 0}, {-2, NXFILTER_PARAM_ERROR}, {14, NXFILTER_PARAM_ERROR},
      {1000, NXFILTER_PARAM_ERROR}};
  ASSERT_EQ(NXAPI_SetEffect(handle_, 5), 0);
  int kept = 5;
  for (const Case& c : cases) {
    EXPECT_EQ(NXAPI_SetEffect(handle_, c.effect), c.result) << c.effect;
    if (c.result == 0) kept = c.effect;
    int effect = -100;
    EXPECT_EQ(NXAPI_GetEffect(handle_, &effect), 0);
    EXPECT_EQ(effect, kept) << "after " << c.effect;
  }
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, NXFILTER_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetEffect(nullptr, 1), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetEffect(handle_, nullptr), NXAPI_INVALID_PARAM_ERROR);
}

}  // namespace
}  // namespace lorvane::test

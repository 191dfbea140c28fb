// Requests through the real effect library with the tone voice: each
// request carries exactly what the library makes of the plain speech cut
// into the engine's frames, preset 13 about doubles a file's length, and two
// voice handles with effects speak at once, each as it does alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/library_files.h"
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
// The tone engine hands out a tenth of a second per frame.
constexpr std::size_t kFrameBytes = kRate / 10 * sizeof(int16_t);

const char kText[] = "Hello world. The effect library shapes this sentence.";

class EffectLibrary : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    fs::copy_file(fs::path(LORVANE_STAGE_DIR) / "KSN_Lorvane" / "bin" / LibraryFile("libnxeffect"),
                  work_.path() / LibraryFile("libnxeffect"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(g_NXAPIDll.nxeffect.bLinked);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
  }
  void TearDown() override { NXAPI_ReleaseHandle(handle_); }

  // `text` spoken on `handle` with `preset` through NXAPI_TextToFile.
  std::vector<char> ToFile(VOICE_INFO* handle, int preset, const std::string& name) const {
    const fs::path file = scratch_.path() / name;
    EXPECT_EQ(NXAPI_SetEffect(handle, preset), 0);
    EXPECT_EQ(NXAPI_SetOutputFile(handle, file.string().c_str(), kRawFormat), 0);
    EXPECT_EQ(NXAPI_TextToFile(handle, kText, -1, 0), 0);
    return ReadBytes(file);
  }

  // `text` spoken on the handle with `preset` as one buffer event.
  std::vector<char> ToBuffer(int preset) {
    heard_.clear();
    EXPECT_EQ(NXAPI_SetEffect(handle_, preset), 0);
    EXPECT_EQ(NXAPI_SetUserData(handle_, this), 0);
    EXPECT_EQ(NXAPI_SetEvent(handle_, Collect, AUDIO_EVENT_AUDIO_BUFFER), 0);
    EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 0), 0);
    EXPECT_EQ(NXAPI_Synthesize(handle_, kText, -1, 0, 0), 0);
    return heard_;
  }

  // The same on the synthesis thread, in blocks of 3200 bytes: what a
  // frame's effect gives beyond the block waits in the remainder.
  std::vector<char> ToBlocks(int preset) {
    heard_.clear();
    EXPECT_EQ(NXAPI_SetEffect(handle_, preset), 0);
    EXPECT_EQ(NXAPI_SetUserData(handle_, this), 0);
    EXPECT_EQ(NXAPI_SetEvent(handle_, Collect, AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_READY_PLAY), 0);
    EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
    EXPECT_EQ(NXAPI_Speak(handle_, kText, -1, 0), 0);
    EXPECT_EQ(ended_.Wait(60000), platform::WaitResult::kSignalled);
    EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
    return heard_;
  }

  static void Collect(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
    auto* test = static_cast<EffectLibrary*>(NXAPI_GetUserData(handle));
    if (id == AUDIO_EVENT_READY_PLAY) test->ended_.Set();
    if (id != AUDIO_EVENT_AUDIO_BUFFER || param->nBufferSize <= 0) return;
    const auto* bytes = static_cast<const char*>(param->pAudioBuffer);
    test->heard_.insert(test->heard_.end(), bytes, bytes + param->nBufferSize);
  }

  // What the library makes of `plain` cut into the engine's frames,
  // through the same NXEffect_Open and NXEffect_GetBuffer the SDK binds.
  static std::vector<char> Reference(const std::vector<char>& plain, int preset) {
    const NXEFFECT_DLL& effect = g_NXAPIDll.nxeffect;
    void* handle = effect.open(preset, kRate);
    EXPECT_NE(handle, nullptr);
    std::vector<char> result;
    for (std::size_t at = 0; handle != nullptr && at < plain.size(); at += kFrameBytes) {
      const int length = static_cast<int>(std::min(kFrameBytes, plain.size() - at));
      char* out = nullptr;
      const int n = effect.getBuffer(handle, plain.data() + at, length, &out);
      if (n > 0) {
        result.insert(result.end(), out, out + n);
      } else {
        result.insert(result.end(), plain.data() + at, plain.data() + at + length);  // kept as it was
      }
      effect.free(out);
    }
    if (handle != nullptr) effect.close(handle);
    return result;
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  std::vector<char> heard_;
  platform::Event ended_;
};

// The presets that stretch (1, 10, 13), the ones that keep state across
// frames (echo, delays, sweep) and the double voice.
TEST_F(EffectLibrary, EachRequestIsTheLibrarysOutputOfThePlainFrames) {
  const std::vector<char> plain = ToFile(handle_, NXAPI_EFFECT_NONE, "plain.pcm");
  ASSERT_GT(plain.size(), 4 * kFrameBytes);
  ASSERT_TRUE(ToBuffer(NXAPI_EFFECT_NONE) == plain);
  for (const int preset : {0, 1, 3, 4, 9, 10, 11, 12, 13}) {
    const std::vector<char> expected = Reference(plain, preset);
    const std::vector<char> in_file = ToFile(handle_, preset, "effect.pcm");
    EXPECT_EQ(in_file.size(), expected.size()) << "preset " << preset;
    EXPECT_TRUE(in_file == expected) << "file, preset " << preset;
    EXPECT_TRUE(ToBuffer(preset) == expected) << "buffer, preset " << preset;
    EXPECT_TRUE(ToBlocks(preset) == expected) << "blocks, preset " << preset;
  }
}

// Preset 13's duration factor is 2; the library stretches each 0.1 s frame
// on its own, which comes out somewhat shorter than twice the frame.
TEST_F(EffectLibrary, PresetThirteenAboutDoublesTheLengthOfAFile) {
  const double plain = static_cast<double>(ToFile(handle_, NXAPI_EFFECT_NONE, "plain.pcm").size());
  const double slow = static_cast<double>(ToFile(handle_, 13, "slow.pcm").size());
  EXPECT_GT(slow / plain, 1.6);
  EXPECT_LT(slow / plain, 2.05);
}

// Each thread speaks on its own handle with its own preset, again and
// again, while the other does the same: the library's handles keep their
// states apart, and nothing one request does reaches the other's audio.
TEST_F(EffectLibrary, TwoHandlesWithEffectsSpeakAtOnce) {
  VOICE_INFO* second = nullptr;
  ASSERT_TRUE(NewToneHandle(engine_, &second));
  const std::vector<char> echo = ToFile(handle_, 3, "echo-alone.pcm");
  const std::vector<char> slow = ToFile(second, 13, "slow-alone.pcm");
  ASSERT_FALSE(echo == slow);
  constexpr int kRequests = 4;
  int echo_right = 0;
  int slow_right = 0;
  std::thread first([&] {
    for (int i = 0; i < kRequests; ++i) echo_right += ToFile(handle_, 3, "echo.pcm") == echo ? 1 : 0;
  });
  std::thread other([&] {
    for (int i = 0; i < kRequests; ++i) slow_right += ToFile(second, 13, "slow.pcm") == slow ? 1 : 0;
  });
  first.join();
  other.join();
  NXAPI_ReleaseHandle(second);
  EXPECT_EQ(echo_right, kRequests);
  EXPECT_EQ(slow_right, kRequests);
}

}  // namespace
}  // namespace lorvane::test

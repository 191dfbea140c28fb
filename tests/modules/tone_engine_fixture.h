// The fixture of the tone engine tests: the English module, loaded by path
// as the SDK loads it, with a fresh data root and default settings per test.
#pragma once

#include <string>

#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {

// The English module and a fresh data root per test.
class ToneEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    TONE_ENTRY(eng_, SetPitchSpeedVolumePause)(100, 100, 100, 0, 0);
    TONE_ENTRY(eng_, SetCommaPause)(0, 0);
    TONE_ENTRY(eng_, SetFirstLastPause)(0, 0);
  }
  void TearDown() override { TONE_ENTRY(eng_, UNLOADTTS)(0); }

  int Load(const std::string& ini = "") {
    if (!ini.empty()) root_.Write("tone.ini", ini);
    return TONE_ENTRY(eng_, LOADTTS)(0, 0, root_.str().c_str(), "");
  }

  int Info(int id) {
    int value = -12345;
    const int result = TONE_ENTRY(eng_, GetTTSInfo)(id, nullptr, &value, sizeof value);
    EXPECT_EQ(result, 0) << "id " << id;
    return value;
  }

  int FrameSize() {
    int size = 0;
    EXPECT_EQ(TONE_ENTRY(eng_, TextToBufferEX)(0, nullptr, nullptr, &size, 0, 0, 0, nullptr, nullptr, -1, -1,
                                               -1, -1, 0, 0),
              NX_FRAME_MORE);
    return size;
  }

  // The whole text through TextToBufferEX with a new-form structure.
  Synthesis Speak(const std::string& text, Prosody prosody = {}, int thread = 0, int rate = 22050) {
    auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
    const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
    Synthesis result = RunFrames(
        [&](int state, void* buffer, int* size) {
          return frame(0, text.c_str(), buffer, size, state, thread, 0, nullptr, sync, prosody.pitch,
                       prosody.speed, prosody.volume, prosody.pause, 0, 0);
        },
        FrameBytes(rate), sync);
    TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
    return result;
  }

  const ToneModule& eng_ = ToneModule::Open(LORVANE_TONE_ENG_LIB, "ENG");
  TempDir root_;
};

}  // namespace lorvane::test

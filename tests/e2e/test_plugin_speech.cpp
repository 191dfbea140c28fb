// Speech through the exports on the paced WAV device: marks, the end of a
// request, replacing and stopping requests, pause, attributes and voices.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "../support/test_system.h"
#include "plugin_fixture.h"

namespace lorvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(PluginTest, MarksArriveInOrderThenTheEnd) {
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
  EXPECT_GT(WavSamples(LoadedPlugin().device_wav), 0);
}

TEST_F(PluginTest, EmptyTextGivesOneEndAndNeverReachesTheSdk) {
  fs::remove(LoadedPlugin().device_wav);
  EXPECT_EQ(SpeakAndWait(""), (std::vector<int>{-1}));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{-1}));
  EXPECT_FALSE(fs::exists(LoadedPlugin().device_wav));  // the device was never opened
}

// An empty request is still the newest: what was speaking stops and ends
// first, so no mark of it follows an end the host already took for its own.
TEST_F(PluginTest, EmptyTextStopsTheRunningRequestBeforeItsEnd) {
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(1));
  ASSERT_EQ(fn_.Speak(""), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1, 2));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, -1, -1}));
}

TEST_F(PluginTest, TwoQuickSpeakCallsOnlyTheSecondIsHeard) {
  const std::string second = "<mark name=\"5\"/> second request";
  SpeakAndWait(second);
  const std::string second_alone = DeviceAudio();
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_EQ(fn_.Speak(second.c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(5));
  ASSERT_TRUE(Indexes().WaitFor(-1, Count(Indexes().Values(), -1) + 1));
  const auto values = Indexes().Values();
  // The first was dropped before it started (no -1 of its own) or stopped
  // (its -1 before the second's mark); either way none of its later marks.
  EXPECT_EQ(Count(values, 9), 0);
  EXPECT_EQ(values.back(), -1);
  EXPECT_EQ(values[values.size() - 2], 5);
  EXPECT_TRUE(DeviceAudio() == second_alone) << "the first request was heard";
}

TEST_F(PluginTest, SpeakingOverARunningRequestDeliversItsEndFirst) {
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(1));
  ASSERT_EQ(fn_.Speak(kTwoMarks), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1, 2));
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, -1, 1, 2, -1}));
}

TEST_F(PluginTest, StopDuringSpeechEndsTheRequest) {
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(1));
  EXPECT_EQ(fn_.Stop(), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1));
  std::this_thread::sleep_for(300ms);
  const auto values = Indexes().Values();
  EXPECT_EQ(Count(values, -1), 1);
  EXPECT_EQ(Count(values, 9), 0);
  // Far less than the four seconds of the whole text reached the device.
  EXPECT_LT(WavSamples(LoadedPlugin().device_wav), 22050 * 2);
}

TEST_F(PluginTest, StopWhileNothingSpeaksChangesNothing) {
  EXPECT_EQ(fn_.Stop(), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

TEST_F(PluginTest, PauseHoldsSpeechUntilResume) {
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(1));
  ASSERT_EQ(fn_.Pause(), 0);
  // A mark whose block began to sound just before the pause may still be on
  // its way to the host; let it arrive before taking stock.
  std::this_thread::sleep_for(100ms);
  const auto at_pause = Indexes().Values();
  // Mark 2 is two words (~0.2 s) on; a paused device's clock stands still.
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(Indexes().Values(), at_pause);
  EXPECT_EQ(Count(at_pause, 9), 0);
  ASSERT_EQ(fn_.Resume(), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1));
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, 2, 9, -1}));
}

// The host may stop (or speak) from inside its callback: it never runs on
// an SDK thread.
TEST_F(PluginTest, CallbackMayStopSpeech) {
  static Exports* exports = nullptr;
  exports = &fn_;
  fn_.SetCallback([](int index) {
    RecordIndex(index);
    if (index == 1) exports->Stop();
  });
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1));
  std::this_thread::sleep_for(200ms);
  const auto values = Indexes().Values();
  EXPECT_EQ(values.front(), 1);
  EXPECT_EQ(values.back(), -1);
  EXPECT_EQ(Count(values, -1), 1);
  EXPECT_EQ(Count(values, 9), 0);
}

TEST_F(PluginTest, MarkNamesThatAreNotNumbers) {
  EXPECT_EQ(SpeakAndWait("a <mark name=\"7abc\"/> b <mark name=\"abc\"/> c", 2), (std::vector<int>{7, -1, -1}));
  EXPECT_NE(ReadLogFile().find("Mark string-to-int conversion failed: invalid stoi argument"), std::string::npos);
}

TEST_F(PluginTest, AttributesAsPercentages) {
  const struct {
    int flag;
    int percentage;
    int set_result;   // 0, -1, or any negative SDK code (-2 stands for "< -1")
    int read_back;
  } cases[] = {
      {0, 33, 0, 32},   {2, 33, 0, 33},   {1, 100, 0, 100},
      {0, -40, -1, 32},  // engine value -10: refused before the SDK
      {1, 150, -2, 100},  // engine value 575: beyond the engine's speed range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << ", " << c.percentage << " %");
    const int result = fn_.SetAttribute(c.flag, c.percentage);
    if (c.set_result == -2) {
      EXPECT_LT(result, -1);
    } else {
      EXPECT_EQ(result, c.set_result);
    }
    EXPECT_EQ(fn_.GetAttribute(c.flag), c.read_back);
  }
}

TEST_F(PluginTest, SpeedChangesTheLengthOfSpeech) {
  ASSERT_EQ(fn_.SetAttribute(1, 14), 0);  // engine value 99: about normal
  SpeakAndWait(kTwoMarks);
  const long normal = WavSamples(LoadedPlugin().device_wav);
  ASSERT_EQ(fn_.SetAttribute(1, 43), 0);  // engine value 200: about twice as fast
  SpeakAndWait(kTwoMarks);
  const long fast = WavSamples(LoadedPlugin().device_wav);
  EXPECT_GT(normal, 0);
  EXPECT_LT(fast, normal);
}

TEST_F(PluginTest, ChangeVoiceSwitchesTheNextRequestAndIgnoresUnknownNames) {
  SpeakAndWait(kTwoMarks);
  const std::string english = DeviceAudio();
  fn_.ChangeVoice("tone-de");
  SpeakAndWait(kTwoMarks);
  const std::string german = DeviceAudio();
  EXPECT_TRUE(german != english) << "the German voice sounds like the English one";
  fn_.ChangeVoice("no-such-voice");
  SpeakAndWait(kTwoMarks);
  EXPECT_TRUE(DeviceAudio() == german) << "an unknown voice name changed the voice";
  EXPECT_NE(ReadLogFile().find("Lorvane::ChangeVoice failed to find voice 'no-such-voice', engine_handle is null"),
            std::string::npos);
  fn_.ChangeVoice("tone");
  SpeakAndWait(kTwoMarks);
  EXPECT_TRUE(DeviceAudio() == english);
}

// A 16-bit mono WAV file of `count` samples of `value`.
void WriteClip(const fs::path& path, int count, int16_t value) {
  const uint32_t data = static_cast<uint32_t>(count) * 2;
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  put32(36 + data);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(22050 * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(data);
  for (int i = 0; i < count; ++i) out.write(reinterpret_cast<const char*>(&value), 2);
}

// A request whose last item brings no audio of its own still ends, after
// its marks.
TEST_F(PluginTest, TextEndingInABackgroundPromptEnds) {
  const fs::path clip =
      fs::temp_directory_path() / ("lorvane_background_" + std::to_string(test::CurrentProcessId()) + ".wav");
  WriteClip(clip, 2000, 1234);
  const std::string text = "one <mark name=\"1\"/> two <mark name=\"2\"/><prompt src=\"" + clip.string() +
                           "\" type=\"background\"/>";
  EXPECT_EQ(SpeakAndWait(text), (std::vector<int>{1, 2, -1}));
  fs::remove(clip);
}

// A megabyte of text, more than an engine takes at once, is spoken rather
// than failing at once: its marks arrive, and stopped it ends once.
TEST_F(PluginTest, AMegabyteOfTextIsSpokenNotRefusedByTheEngine) {
  std::string text = "alpha <mark name=\"1\"/> bravo <mark name=\"2\"/>";
  while (text.size() < 1000000) text += " Speaking words on and on.";
  const std::size_t log_before = ReadLogFile().size();
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(text.c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(2)) << "ended without speaking";
  EXPECT_EQ(fn_.Stop(), 0);
  ASSERT_TRUE(Indexes().WaitFor(-1));
  EXPECT_EQ(Count(Indexes().Values(), -1), 1);
  EXPECT_EQ(ReadLogFile().find("AUDIO_EVENT_FAILURE", log_before), std::string::npos);
}

}  // namespace
}  // namespace lorvane::e2e

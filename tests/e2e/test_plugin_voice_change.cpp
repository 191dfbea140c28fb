// Changing the voice while speech runs or with a voice that cannot load, and
// a Stop that leaves nothing to be heard after it returns.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plugin_fixture.h"

namespace lorvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The German voice's engine refuses to load while the guard lives (its data
// root says so); the library itself is loaded when the voice is registered.
class BrokenGermanEngine {
 public:
  BrokenGermanEngine() { Write("rate=11025\nload_result=-2\n"); }
  ~BrokenGermanEngine() { Write("rate=11025\n"); }
  BrokenGermanEngine(const BrokenGermanEngine&) = delete;
  BrokenGermanEngine& operator=(const BrokenGermanEngine&) = delete;

 private:
  static void Write(const char* settings) {
    std::ofstream(LoadedPlugin().stage / "KSN_Lorvane_tone-de" / "tone-de" / "g22" / "tone.ini") << settings;
  }
};

// Three segments of a request: the engine is asked afresh for each.
std::string SegmentedText() {
  return "alpha <mark name=\"1\"/> bravo word word <prosody volume=\"loud\"> charlie <mark name=\"2\"/>"
         " word word</prosody> last <mark name=\"9\"/> end";
}

TEST_F(PluginTest, ChangeVoiceAppliesToTheRequestsMadeAfterIt) {
  const std::string text = SegmentedText();
  fn_.ChangeVoice("tone-de");
  SpeakAndWait(text);
  const std::string german = DeviceAudio();
  fn_.ChangeVoice("tone");
  SpeakAndWait(text);
  const std::string english = DeviceAudio();
  ASSERT_FALSE(german == english);

  const struct {
    const char* when;
    bool after_first_mark;
  } cases[] = {{"right after Speak", false}, {"while the request speaks", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Indexes().Clear();
    ASSERT_EQ(fn_.Speak(text.c_str()), 0);
    if (c.after_first_mark) {
      ASSERT_TRUE(Indexes().WaitFor(1));
    }
    fn_.ChangeVoice("tone-de");
    ASSERT_TRUE(Indexes().WaitFor(-1));
    // Not stopped, and the old voice to its end.
    EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, 2, 9, -1}));
    EXPECT_TRUE(DeviceAudio() == english) << "the request changed voice after it was made";
    EXPECT_EQ(SpeakAndWait(text), (std::vector<int>{1, 2, 9, -1}));
    EXPECT_TRUE(DeviceAudio() == german) << "the next request did not use the new voice";
    fn_.ChangeVoice("tone");
  }
}

TEST_F(PluginTest, ChangeVoiceToAVoiceThatCannotLoadKeepsTheOldVoiceSpeaking) {
  SpeakAndWait(kTwoMarks);
  const std::string english = DeviceAudio();
  {
    BrokenGermanEngine broken;
    fn_.ChangeVoice("tone-de");
    for (int request = 0; request < 2; ++request) {
      SCOPED_TRACE(testing::Message() << "request " << request);
      EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
      EXPECT_TRUE(DeviceAudio() == english) << "the old voice did not speak";
    }
  }
  const std::string log = ReadLogFile();
  const auto failure = log.find("SpeechEngine::ChangeVoice to 'tone-de' failed");
  ASSERT_NE(failure, std::string::npos) << "the failure was not logged";
  const auto line_start = log.rfind('\n', failure);
  const std::string line_head = log.substr(line_start == std::string::npos ? 0 : line_start, failure - line_start);
  EXPECT_NE(line_head.find("[error]"), std::string::npos) << line_head;

  // With its engine back the voice can be chosen again.
  fn_.ChangeVoice("tone-de");
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
  EXPECT_FALSE(DeviceAudio() == english);
}

// Set once Stop has returned; a mark that arrives while it is set came from
// speech that Stop should have ended.
std::atomic<bool> g_stop_returned{false};
std::atomic<int> g_marks_after_stop{0};

void RecordAfterStop(int index) {
  if (index > 0 && g_stop_returned.load()) ++g_marks_after_stop;
  RecordIndex(index);
}

TEST_F(PluginTest, SpeakThenStopAtOnceLeavesNothingToHear) {
  const std::string text = "<mark name=\"1\"/> one two <mark name=\"2\"/> three four";
  fn_.SetCallback(&RecordAfterStop);
  g_marks_after_stop = 0;
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    Indexes().Clear();
    g_stop_returned = false;
    ASSERT_EQ(fn_.Speak(text.c_str()), 0);
    ASSERT_EQ(fn_.Stop(), 0);
    g_stop_returned = true;
    // A request that Stop ended has closed its device by now; any file
    // from here on was opened by speech after Stop.
    fs::remove(LoadedPlugin().device_wav);
    // The request ends once, whether Stop ended it speaking or dropped it
    // before it started.
    ASSERT_TRUE(Indexes().WaitFor(-1));
    EXPECT_FALSE(fs::exists(LoadedPlugin().device_wav)) << "audio played after Stop returned";
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Count(Indexes().Values(), -1), 1) << "more than one end for the last request";
  EXPECT_FALSE(fs::exists(LoadedPlugin().device_wav)) << "audio played after Stop returned";
  EXPECT_EQ(g_marks_after_stop.load(), 0);
}

}  // namespace
}  // namespace lorvane::e2e

// The plug-in's life through its exports: initialization, failure, the
// Ready-state rule, termination and a second start, and its log file.
#include <atomic>
#include <chrono>
#include <cctype>
#include <sstream>
#include <thread>

#include "plugin_fixture.h"

namespace lorvane::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(PluginTest, FindsTheVoicesTwoLevelsUpWithoutALexiconFolder) {
  EXPECT_FALSE(fs::exists(LoadedPlugin().plugin_dir / "lex"));
  const std::string log = ReadLogFile();
  EXPECT_NE(log.find("GetAllVoices: Found 3 voices in " + LoadedPlugin().stage.string()), std::string::npos);
  EXPECT_NE(log.find("Lorvane::SetupLexiconEngines failed with exception 0 lexicons installed"),
            std::string::npos);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

TEST_F(PluginTest, FolderWithoutVoicesFailsAndAFreshStartRecovers) {
  fn_.TerminateDLL();
  const fs::path empty = LoadedPlugin().root / "no-voices";
  fs::create_directories(empty / "KSN_Lorvane_broken");  // a voice folder without description
  EXPECT_EQ(fn_.InitializeDLL(empty.string().c_str()), LORVANE_INIT_FAILED);
  EXPECT_EQ(fn_.InitializeDLL((LoadedPlugin().root / "missing").string().c_str()), LORVANE_INIT_FAILED);
  const std::string log = ReadLogFile();
  EXPECT_NE(log.find("Init Lorvane failed: 0 voices installed"), std::string::npos);
  EXPECT_NE(log.find("GetAllVoices: Skipping folder 'KSN_Lorvane_broken'"), std::string::npos);
  // Failed: speech is refused, not crashed into.
  EXPECT_EQ(fn_.Speak(kTwoMarks), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.Stop(), LORVANE_NOT_READY);
  // Termination dropped the callback; one set now stays set through the start.
  fn_.SetCallback(&RecordIndex);
  ASSERT_EQ(fn_.InitializeDLL(""), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

// The first voice's engine refuses to load: initialization fails, nothing
// looks ready, and a start with good voices afterwards is not shadowed by
// the registry entries of the failed one.
TEST_F(PluginTest, VoiceWhoseEngineFailsToLoadFailsTheStartCleanly) {
  fn_.TerminateDLL();
  const fs::path bad = LoadedPlugin().root / "bad-voices";
  fs::create_directories(bad / "KSN_Lorvane_tone");
  fs::copy(LoadedPlugin().stage / "KSN_Lorvane_tone", bad / "KSN_Lorvane_tone", fs::copy_options::recursive);
  std::ofstream(bad / "KSN_Lorvane_tone" / "tone" / "g22" / "tone.ini") << "load_result=-5\n";
  fn_.SetCallback(&RecordIndex);
  EXPECT_EQ(fn_.InitializeDLL(bad.string().c_str()), LORVANE_INIT_FAILED);
  EXPECT_NE(ReadLogFile().find("SpeechEngine::Initialize failed: NXAPI error in NXAPI_SetEngineHandle"),
            std::string::npos);
  EXPECT_EQ(fn_.Speak(kTwoMarks), LORVANE_NOT_READY);
  ASSERT_EQ(fn_.InitializeDLL(""), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

TEST_F(PluginTest, OutsideTheReadyStateSpeechExportsReturnMinusOne) {
  fn_.TerminateDLL();
  Indexes().Clear();
  EXPECT_EQ(fn_.Speak(kTwoMarks), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.Stop(), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.Pause(), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.Resume(), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.GetAttribute(0), LORVANE_NOT_READY);
  EXPECT_EQ(fn_.SetAttribute(0, 50), LORVANE_NOT_READY);
  fn_.ChangeVoice("tone-de");
  fn_.TerminateDLL();  // a second termination finds nothing to release
  EXPECT_NE(ReadLogFile().find("Speak ignored: the plug-in is not initialized"), std::string::npos);
  EXPECT_TRUE(Indexes().Values().empty());
}

TEST_F(PluginTest, TerminateThenInitializeSpeaksAgain) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fn_.TerminateDLL();
    fn_.SetCallback(&RecordIndex);
    ASSERT_EQ(fn_.InitializeDLL(""), 0);
    EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
  }
}

// A second start without a stop restarts cleanly instead of leaking the
// first voice handle and its threads, and keeps the host's callback.
TEST_F(PluginTest, SecondInitializeWithoutTerminateRestarts) {
  ASSERT_EQ(fn_.InitializeDLL(""), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

// Termination during speech, while the host's callback is still running:
// it waits for the callback and then ends speech and the SDK.
TEST_F(PluginTest, TerminateWaitsForARunningCallback) {
  static std::atomic<bool> in_callback{false};
  static std::atomic<bool> callback_done{false};
  fn_.SetCallback([](int index) {
    if (index != 1) return;
    in_callback = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    callback_done = true;
  });
  ASSERT_EQ(fn_.Speak(LongText().c_str()), 0);
  for (int waited = 0; !in_callback && waited < 10000; waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(in_callback);
  fn_.TerminateDLL();
  EXPECT_TRUE(callback_done);
  EXPECT_EQ(fn_.Speak(kTwoMarks), LORVANE_NOT_READY);
}

TEST_F(PluginTest, SetCallbackCallsBackZeroAtOnceOnTheCallingThread) {
  static std::thread::id caller;
  static std::thread::id called_on;
  static int value = 99;
  caller = std::this_thread::get_id();
  fn_.SetCallback([](int index) {
    value = index;
    called_on = std::this_thread::get_id();
  });
  EXPECT_EQ(value, 0);
  EXPECT_EQ(called_on, caller);
  value = 99;
  fn_.SetCallback(nullptr);  // clearing calls nothing
  EXPECT_EQ(value, 99);
  EXPECT_EQ(fn_.Speak(""), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(value, 99);
}

// "[MM/DD/YY HH:MM:SS.mmm] " with digits where the shape has them.
bool HasTimestamp(const std::string& line) {
  const std::string shape = "[00/00/00 00:00:00.000] ";
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

// "<stamp> [info] Lorvane::Initialize *** lorvane.cpp:<line>@Lorvane::Initialize\r"
bool IsInitializeLine(const std::string& line) {
  const std::string head = "[info] Lorvane::Initialize *** lorvane.cpp:";
  const std::string tail = "@Lorvane::Initialize\r";
  if (!HasTimestamp(line) || line.compare(24, head.size(), head) != 0) return false;
  const std::size_t digits = 24 + head.size();
  const std::size_t at = line.find('@', digits);
  if (at == std::string::npos || at == digits || line.substr(at) != tail) return false;
  for (std::size_t i = digits; i < at; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  return true;
}

// Lines of the file sink: "[date time.ms] [level] message *** file:line@function", CR LF.
TEST_F(PluginTest, LogFileHasTheFileSinkPatternAndTheDefaultLevel) {
  const std::string log = ReadLogFile();
  ASSERT_FALSE(log.empty());
  std::istringstream lines(log);
  std::string line;
  bool found = false;
  int lines_without_cr = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.back() != '\r') ++lines_without_cr;
    if (IsInitializeLine(line)) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(lines_without_cr, 0);
  // First run: "LogLevel" is created as 1, so debug lines are written and
  // trace lines are not.
  EXPECT_NE(log.find("Created LogLevel registry entry with default value: 1"), std::string::npos);
  EXPECT_NE(log.find("] [debug] Lorvane::SetupVoiceEngines ***"), std::string::npos);
  EXPECT_EQ(log.find("] [trace] "), std::string::npos);
}

}  // namespace
}  // namespace lorvane::e2e

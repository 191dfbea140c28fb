// Start-up and shut-down that survive what a host's machine throws at them:
// broken voice folders, an SDK that cannot start, voices that were never
// used at termination.
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace lorvane::e2e {
namespace {

namespace fs = std::filesystem;

// What the plug-in logged after `offset` characters of its log file.
std::string LogSince(std::size_t offset) {
  const std::string log = ReadLogFile();
  return offset < log.size() ? log.substr(offset) : std::string();
}

// The lines of `log` that hold `text`.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find(text) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Moves a folder away for one scope, and back even when the test fails.
class MovedAway {
 public:
  explicit MovedAway(fs::path folder) : folder_(std::move(folder)), moved_(folder_.string() + ".away") {
    fs::rename(folder_, moved_);
  }
  ~MovedAway() {
    std::error_code ignored;
    fs::rename(moved_, folder_, ignored);
  }
  MovedAway(const MovedAway&) = delete;
  MovedAway& operator=(const MovedAway&) = delete;

 private:
  fs::path folder_;
  fs::path moved_;
};

// Next to a good voice: a folder whose description is not JSON, one whose
// description names no voice (with engine data where a nameless voice would
// look for it), and one whose engine refuses to load. All sort before the
// good voice, so that a start that took the first folder blindly would pick
// a broken one.
TEST_F(PluginTest, BrokenVoiceFoldersAreSkippedAndTheGoodVoiceSpeaks) {
  fn_.TerminateDLL();
  const fs::path voices = LoadedPlugin().root / "mixed-voices";
  const fs::path good = LoadedPlugin().stage / "KSN_Lorvane_tone";
  fs::create_directories(voices / "KSN_Lorvane_a_malformed");
  std::ofstream(voices / "KSN_Lorvane_a_malformed" / "voice_info.json") << "{ \"name\": \"tone\", ";
  fs::create_directories(voices / "KSN_Lorvane_b_nameless");
  fs::copy(good / "tone" / "g22", voices / "KSN_Lorvane_b_nameless" / "g22", fs::copy_options::recursive);
  std::ofstream(voices / "KSN_Lorvane_b_nameless" / "voice_info.json") << R"({"language": "English US"})";
  const fs::path unloadable = voices / "KSN_Lorvane_c_unloadable";
  fs::create_directories(unloadable / "tone-bad");
  fs::copy(good / "tone" / "g22", unloadable / "tone-bad" / "g22", fs::copy_options::recursive);
  std::ofstream(unloadable / "tone-bad" / "g22" / "tone.ini") << "load_result=-5\n";
  std::ofstream(unloadable / "voice_info.json")
      << R"({"name": "tone-bad", "language": "English US",)"
      << R"( "lang_code": "eng", "gender": "F", "speaker_id": 100, "code_page": 1252})";
  fs::copy(good, voices / "KSN_Lorvane_tone", fs::copy_options::recursive);

  const std::size_t log_start = ReadLogFile().size();
  fn_.SetCallback(&RecordIndex);
  ASSERT_EQ(fn_.InitializeDLL(voices.string().c_str()), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));

  const std::string log = LogSince(log_start);
  for (const char* folder : {"KSN_Lorvane_a_malformed", "KSN_Lorvane_b_nameless", "KSN_Lorvane_c_unloadable"}) {
    const auto lines = LinesWith(log, folder);
    bool error_line = false;
    for (const std::string& line : lines) error_line |= line.find("] [error] ") != std::string::npos;
    EXPECT_TRUE(error_line) << "no error line names " << folder << "\n" << log;
  }
}

// The SDK cannot start while the plug-in folder is away. A callback set then
// is kept by the plug-in, not by the SDK, and the first successful start
// reports marks and ends to it.
TEST_F(PluginTest, CallbackSetBeforeAFailedStartReachesTheNextStart) {
  fn_.TerminateDLL();
  Indexes().Clear();
  {
    MovedAway plugin_folder(LoadedPlugin().plugin_dir);
    fn_.SetCallback(&RecordIndex);
    EXPECT_EQ(Indexes().Values(), (std::vector<int>{0}));
    EXPECT_EQ(fn_.InitializeDLL(LoadedPlugin().stage.string().c_str()), LORVANE_INIT_FAILED);
  }
  EXPECT_NE(ReadLogFile().find("Init Lorvane failed: NXAPI error in NXAPI_Init"), std::string::npos);
  ASSERT_EQ(fn_.InitializeDLL(LoadedPlugin().stage.string().c_str()), 0);
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
}

// The same before anything else in the process (each test runs in its own
// process under ctest): the orchestrator is created by this SetCallback,
// while the SDK cannot start.
TEST(PluginStart, CallbackSetWhileTheFirstSdkStartFailsReachesTheNextStart) {
  Plugin& plugin = LoadedPlugin();
  plugin.fn.TerminateDLL();  // in a fresh process: nothing to terminate
  Indexes().Clear();
  {
    MovedAway plugin_folder(plugin.plugin_dir);
    plugin.fn.SetCallback(&RecordIndex);
    EXPECT_EQ(Indexes().Values(), (std::vector<int>{0}));
    EXPECT_EQ(plugin.fn.InitializeDLL(plugin.stage.string().c_str()), LORVANE_INIT_FAILED);
  }
  ASSERT_EQ(plugin.fn.InitializeDLL(plugin.stage.string().c_str()), 0);
  Indexes().Clear();
  EXPECT_EQ(plugin.fn.Speak(kTwoMarks), 0);
  EXPECT_TRUE(Indexes().WaitFor(-1));
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, 2, -1}));
  plugin.fn.TerminateDLL();
}

// The test stage starts on "tone"; "tone-de" is never used, so its engine is
// never loaded. Terminating releases both without an error, and a second
// termination (as the unload hook runs one) finds nothing to complain about.
TEST_F(PluginTest, TerminateReleasesEveryVoiceWithoutErrorsWhenSomeWereNeverUsed) {
  EXPECT_EQ(SpeakAndWait(kTwoMarks), (std::vector<int>{1, 2, -1}));
  const std::size_t log_start = ReadLogFile().size();
  fn_.TerminateDLL();
  fn_.TerminateDLL();
  const std::string log = LogSince(log_start);
  EXPECT_TRUE(LinesWith(log, "] [error] ").empty()) << log;
  EXPECT_EQ(LinesWith(log, "HandleFactory::ReleaseEngineHandle unloaded engine 'tone'").size(), 1u) << log;
  EXPECT_EQ(LinesWith(log, "HandleFactory::ReleaseEngineHandle engine 'tone-de' was never loaded").size(), 1u) << log;
  EXPECT_FALSE(LinesWith(log, "SpeechEngine::Terminate complete").empty()) << log;
}

}  // namespace
}  // namespace lorvane::e2e

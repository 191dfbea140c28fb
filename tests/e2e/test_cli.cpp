// lorvane-say and hosts that leave without terminating, run as processes
// of their own (each loads the plug-in once, so the log is configured anew).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lorvane_test_paths.h"
#include "platform/settings_store.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ProcessResult {
  int exit_code;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

long WavSamples(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error || size < 44 ? 0 : static_cast<long>((size - 44) / 2);
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    stage_ = LORVANE_TEST_STAGE_DIR;
    ASSERT_TRUE(fs::is_directory(stage_)) << stage_;
    plugin_ = stage_ / "KSN_Lorvane" / "bin" / "libKSN_Lorvane.so";
    fs::create_directories(dir_.path() / "tmp");
  }

  // Runs `program args` with the plug-in's log, settings and device pointed
  // into this test's folder; a hang fails after 60 s instead of blocking.
  ProcessResult Execute(const std::string& program, const std::string& args,
              const std::string& device = "null") const {
    const fs::path out = dir_.path() / "stdout.txt";
    const fs::path err = dir_.path() / "stderr.txt";
    const std::string command =
        "TMPDIR=" + Quote((dir_.path() / "tmp").string()) +
        " LORVANE_LOG_DIR=" + Quote((dir_.path() / "logs").string()) +
        " LORVANE_REGISTRY_DIR=" + Quote((dir_.path() / "registry").string()) +
        " LORVANE_AUDIO_DEVICE=" + Quote(device) + " LORVANE_LOG_CONSOLE=0 timeout 60 " + Quote(program) + " " +
        args + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }

  ProcessResult Say(const std::string& args, const std::string& device = "null") const {
    return Execute(LORVANE_SAY_PATH,
                   "--plugin " + Quote(plugin_.string()) + " --voices " + Quote(stage_.string()) + " " + args,
                   device);
  }

  std::string LogFile() const {
    for (const auto& entry : fs::directory_iterator(dir_.path() / "logs")) {
      if (entry.path().extension() == ".log") return ReadFile(entry.path());
    }
    return {};
  }

  void StoreLogLevel(std::uint32_t type, const void* data, std::uint32_t size) const {
    registry_env_.Set((dir_.path() / "registry").string());
    std::unique_ptr<platform::SettingsKey> key;
    ASSERT_EQ(platform::SettingsStore::CreateKey(platform::Hive::kCurrentUser, "Software\\KESTRUNE\\Lorvane", &key), 0);
    ASSERT_EQ(key->SetValue("LogLevel", type, data, size), 0);
  }

  lorvane::test::TempDir dir_;
  // StoreLogLevel writes the plug-in's settings from this process, into this
  // test's folder; the variable is put back when the test ends.
  lorvane::test::ScopedEnv registry_env_{"LORVANE_REGISTRY_DIR"};
  fs::path stage_;
  fs::path plugin_;
};

const char kTwoMarks[] = "'one <mark name=\"1\"/> two <mark name=\"2\"/> three'";

TEST_F(CliTest, ListsVoicesInFolderOrder) {
  const ProcessResult run = Say("--list-voices");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "tone\tEnglish US\t" + (stage_ / "KSN_Lorvane_tone").string() + "\n" +
                         "tone-de\tGerman\t" + (stage_ / "KSN_Lorvane_tone-de").string() + "\n");
}

TEST_F(CliTest, PrintsMarksInOrderAndTheFileHoldsWhatTheDevicePlays) {
  const fs::path played = dir_.path() / "played.wav";
  const ProcessResult spoken = Say(kTwoMarks, "wav:" + played.string());
  EXPECT_EQ(spoken.exit_code, 0) << spoken.err;
  EXPECT_EQ(spoken.out, "mark 1\nmark 2\ndone\n");

  const fs::path written = dir_.path() / "written.wav";
  const ProcessResult to_file = Say("--out " + Quote(written.string()) + " " + kTwoMarks);
  EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(to_file.out.rfind("done\nwrote " + written.string(), 0), 0u) << to_file.out;
  EXPECT_GT(WavSamples(written), 0);
  EXPECT_EQ(WavSamples(written), WavSamples(played));
}

TEST_F(CliTest, QuietPrintsNothingAndRateShortensSpeech) {
  const fs::path normal = dir_.path() / "normal.wav";
  const fs::path fast = dir_.path() / "fast.wav";
  EXPECT_EQ(Say("--quiet --out " + Quote(normal.string()) + " " + kTwoMarks).out, "");
  EXPECT_EQ(Say("--quiet --rate 43 --out " + Quote(fast.string()) + " " + kTwoMarks).exit_code, 0);
  EXPECT_LT(WavSamples(fast), WavSamples(normal));
}

TEST_F(CliTest, BadUsageAndMissingVoicesAreReported) {
  const ProcessResult unknown = Say("--voice nobody hello");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no voice named 'nobody'"), std::string::npos);
  EXPECT_EQ(Say("--rate fast hello").exit_code, 1);
  const fs::path empty = dir_.path() / "empty";
  fs::create_directories(empty);
  const ProcessResult no_voices = Execute(LORVANE_SAY_PATH, "--plugin " + Quote(plugin_.string()) + " --voices " +
                                                      Quote(empty.string()) + " hello");
  EXPECT_EQ(no_voices.exit_code, 2);
  EXPECT_NE(LogFile().find("Init Lorvane failed: 0 voices installed"), std::string::npos);
}

TEST_F(CliTest, DeviceThatCannotOpenSuggestsTheAlternatives) {
  const ProcessResult run = Say("hello", "alsa:lorvane_no_such_device");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("sound device cannot be opened"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--out"), std::string::npos);
  EXPECT_NE(run.err.find("LORVANE_AUDIO_DEVICE"), std::string::npos);
}

// Without the playback library the SDK refuses the request before any
// thread starts, so no end event comes from it: the host must still hear
// that the request ended instead of waiting for ever.
TEST_F(CliTest, RequestRefusedByTheSdkStillEnds) {
  const fs::path stage = dir_.path() / "stage";
  fs::copy(stage_, stage, fs::copy_options::recursive);
  fs::remove(stage / "KSN_Lorvane" / "bin" / "libnxplay.so");
  const ProcessResult run = Execute(LORVANE_SAY_PATH, "--plugin " +
                                                          Quote((stage / "KSN_Lorvane" / "bin" / "libKSN_Lorvane.so").string()) +
                                                          " --voices " + Quote(stage.string()) + " hello");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "done\n");
  EXPECT_NE(LogFile().find("SpeechEngine::SampleAudio: Speak failed: NXAPI error in NXAPI_Speak"), std::string::npos);
}

TEST_F(CliTest, LogLevelComesFromTheSettingsStore) {
  const std::uint32_t warning_level = 3;
  StoreLogLevel(platform::REG_DWORD, &warning_level, sizeof warning_level);
  ASSERT_EQ(Say(kTwoMarks).exit_code, 0);
  const std::string log = LogFile();
  EXPECT_NE(log.find("] [warning] GetResourceByKey 'english' not found"), std::string::npos);
  EXPECT_EQ(log.find("] [info] Lorvane::Initialize"), std::string::npos);
  EXPECT_EQ(log.find("] [debug] "), std::string::npos);
}

TEST_F(CliTest, LogLevelZeroWritesTraceLines) {
  const std::uint32_t trace_level = 0;
  StoreLogLevel(platform::REG_DWORD, &trace_level, sizeof trace_level);
  ASSERT_EQ(Say(kTwoMarks).exit_code, 0);
  EXPECT_NE(LogFile().find("] [trace] Logging Setup complete"), std::string::npos);
}

TEST_F(CliTest, LogLevelOfTheWrongTypeGivesLevelOneWithAWarning) {
  const char text[] = "3";
  StoreLogLevel(platform::REG_SZ, text, sizeof text);
  ASSERT_EQ(Say(kTwoMarks).exit_code, 0);
  const std::string log = LogFile();
  EXPECT_NE(log.find("LogLevel registry value has incorrect type: 1"), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("] [debug] "), std::string::npos);
  EXPECT_EQ(log.find("] [trace] "), std::string::npos);
}

// Leaving with speech still running, with or without dlclose, and leaving
// after a plug-in that was loaded but never started: each exits 0 at once.
TEST_F(CliTest, HostsThatLeaveWithoutTerminatingExitCleanly) {
  for (const char* mode : {"exit", "dlclose", "idle", "callback-only"}) {
    SCOPED_TRACE(mode);
    const ProcessResult run = Execute(LORVANE_EXIT_HOST, Quote(plugin_.string()) + " " + mode);
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
}

}  // namespace

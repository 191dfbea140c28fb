// lorvane-say and hosts that leave without terminating, run as processes
// of their own (each loads the plug-in once, so the log is configured anew).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library_files.h"
#include "lorvane_test_paths.h"
#include "platform/settings_store.h"
#include "program_run.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_system.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::LibraryFile;
using lorvane::test::PluginFile;
using lorvane::test::ReadWholeFile;
using lorvane::test::ShellQuote;

using ProcessResult = lorvane::test::ProgramRun;

long WavSamples(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error || size < 44 ? 0 : static_cast<long>((size - 44) / 2);
}

// The largest sample magnitude of a 16-bit WAV file with the plain header.
int PeakAmplitude(const fs::path& path) {
  const std::string bytes = ReadWholeFile(path);
  int peak = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

// The source folder of the build that built this test, from its CMake cache.
fs::path SourceFolder() {
  std::ifstream cache(lorvane::test::BuildFolder() / "CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return {};
}

// What follows `./lorvane.sh say` on each such line of README.md's code
// blocks: the arguments as a shell reads them, with any trailing comment.
std::vector<std::string> ReadmeSayExamples() {
  std::ifstream readme(SourceFolder() / "README.md");
  const std::string command = "./lorvane.sh say ";
  std::vector<std::string> examples;
  bool in_block = false;
  for (std::string line; std::getline(readme, line);) {
    const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (text.rfind("```", 0) == 0) {
      in_block = !in_block;
    } else if (in_block && text.rfind(command, 0) == 0) {
      examples.push_back(text.substr(command.size()));
    }
  }
  return examples;
}

// Words enough that the pause the SDK adds after a text is small beside them.
const char kLongText[] =
    "'The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog. "
    "The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog. "
    "The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.'";

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    stage_ = LORVANE_TEST_STAGE_DIR;
    ASSERT_TRUE(fs::is_directory(stage_)) << stage_;
    plugin_ = stage_ / "KSN_Lorvane" / "bin" / PluginFile();
    fs::create_directories(dir_.path() / "tmp");
    fs::create_directories(dir_.path() / "work");
  }

  // Runs `program args` with the plug-in's log, settings and device pointed
  // into this test's folder; a hang fails after 60 s instead of blocking.
  ProcessResult Execute(const std::string& program, const std::string& args, const std::string& device = "null") const {
    lorvane::test::ProgramCall call;
    call.program = program;
    call.args = args;
    call.env = lorvane::test::TempFolderEnv(dir_.path() / "tmp");
    call.env.insert(call.env.end(), {{"LORVANE_LOG_DIR", (dir_.path() / "logs").string()},
                                     {"LORVANE_REGISTRY_DIR", (dir_.path() / "registry").string()},
                                     {"LORVANE_AUDIO_DEVICE", device},
                                     {"LORVANE_LOG_CONSOLE", "0"}});
    call.working_dir = dir_.path() / "work";
    call.scratch = dir_.path();
    return lorvane::test::RunProgram(call);
  }

  ProcessResult Say(const std::string& args, const std::string& device = "null") const {
    return SayWithVoices(stage_, args, device);
  }

  ProcessResult SayWithVoices(const fs::path& voices, const std::string& args,
                              const std::string& device = "null") const {
    return Execute(LORVANE_SAY_PATH,
                   "--plugin " + ShellQuote(plugin_.string()) + " --voices " + ShellQuote(voices.string()) + " " + args, device);
  }

  // Speaks `args` quietly into a WAV file, with --out or on a device that
  // writes one, and returns that file.
  fs::path SpeakToWav(const std::string& args, bool with_out, const std::string& name) const {
    const fs::path wav = dir_.path() / name;
    const ProcessResult run = with_out ? Say("--quiet --out " + ShellQuote(wav.string()) + " " + args)
                                       : Say("--quiet " + args, "wav:" + wav.string() + ",fast");
    EXPECT_EQ(run.exit_code, 0) << args << ": " << run.err;
    return wav;
  }

  std::string LogFile() const {
    for (const auto& entry : fs::directory_iterator(dir_.path() / "logs")) {
      if (entry.path().extension() == ".log") return ReadWholeFile(entry.path());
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
  EXPECT_EQ(run.out, "tone\tEnglish US\t" + (stage_ / "KSN_Lorvane_tone").string() + "\n" + "tone-bn\tBengali\t" +
                         (stage_ / "KSN_Lorvane_tone-bn").string() + "\n" + "tone-de\tGerman\t" +
                         (stage_ / "KSN_Lorvane_tone-de").string() + "\n");
}

TEST_F(CliTest, PrintsMarksInOrderAndTheFileHoldsWhatTheDevicePlays) {
  const fs::path played = dir_.path() / "played.wav";
  const ProcessResult spoken = Say(kTwoMarks, "wav:" + played.string());
  EXPECT_EQ(spoken.exit_code, 0) << spoken.err;
  EXPECT_EQ(spoken.out, "mark 1\nmark 2\ndone\n");

  const fs::path written = dir_.path() / "written.wav";
  const ProcessResult to_file = Say("--out " + ShellQuote(written.string()) + " " + kTwoMarks);
  EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(to_file.out.rfind("done\nwrote " + written.string(), 0), 0u) << to_file.out;
  EXPECT_GT(WavSamples(written), 0);
  EXPECT_EQ(WavSamples(written), WavSamples(played));
}

TEST_F(CliTest, QuietPrintsNothingAndRateShortensSpeech) {
  const fs::path normal = dir_.path() / "normal.wav";
  const fs::path fast = dir_.path() / "fast.wav";
  EXPECT_EQ(Say("--quiet --out " + ShellQuote(normal.string()) + " " + kTwoMarks).out, "");
  EXPECT_EQ(Say("--quiet --rate 200 --out " + ShellQuote(fast.string()) + " " + kTwoMarks).exit_code, 0);
  EXPECT_LT(WavSamples(fast), WavSamples(normal));
}

TEST_F(CliTest, BadUsageAndMissingVoicesAreReported) {
  const ProcessResult unknown = Say("--voice nobody hello");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no voice named 'nobody'"), std::string::npos);
  EXPECT_EQ(Say("--rate fast hello").exit_code, 1);
  // The unknown voice is found out by starting the plug-in, which leaves a
  // log of its own: only the next run's log may be left.
  fs::remove_all(dir_.path() / "logs");
  const fs::path empty = dir_.path() / "empty";
  fs::create_directories(empty);
  const ProcessResult no_voices = Execute(
      LORVANE_SAY_PATH, "--plugin " + ShellQuote(plugin_.string()) + " --voices " + ShellQuote(empty.string()) + " hello");
  EXPECT_EQ(no_voices.exit_code, 2);
  EXPECT_NE(LogFile().find("Init Lorvane failed: 0 voices installed"), std::string::npos);
}

// The plug-in skips a voice folder whose description has a mistyped key;
// the host offers only the voices the plug-in took.
// Every preset is taken on both ways of speaking; anything else is bad
// usage, refused before the plug-in is loaded.
TEST_F(CliTest, EffectTakesThePresetsAndRefusesEverythingElse) {
  const fs::path plain = SpeakToWav(kTwoMarks, true, "plain.wav");
  // 0 is no effect, 7 a vibrato that keeps the length, 13 about doubles it.
  const struct {
    const char* preset;
    double least;
    double most;
  } goods[] = {{"0", 1.0, 1.0}, {"7", 1.0, 1.0}, {"13", 1.6, 2.05}};
  for (const auto& good : goods) {
    const std::string args = std::string("--effect ") + good.preset + " " + kTwoMarks;
    const fs::path device = SpeakToWav(args, false, "device.wav");
    const fs::path file = SpeakToWav(args, true, "file.wav");
    const double ratio = static_cast<double>(WavSamples(file)) / WavSamples(plain);
    EXPECT_GE(ratio, good.least) << good.preset;
    EXPECT_LE(ratio, good.most) << good.preset;
    EXPECT_EQ(WavSamples(device), WavSamples(file)) << good.preset;
  }
  EXPECT_EQ(ReadWholeFile(SpeakToWav("--effect 0 " + std::string(kTwoMarks), true, "none.wav")), ReadWholeFile(plain));
  EXPECT_NE(ReadWholeFile(SpeakToWav("--effect 7 " + std::string(kTwoMarks), true, "vibrato.wav")),
            ReadWholeFile(plain));
  for (const char* bad : {"14", "-1", "x", "3.5", "1x", ""}) {
    const ProcessResult run = Say(std::string("--effect ") + ShellQuote(bad) + " hello");
    EXPECT_EQ(run.exit_code, 1) << bad;
    EXPECT_NE(run.err.find("--effect takes a preset from 0 to 13"), std::string::npos) << bad << ": " << run.err;
  }
  EXPECT_EQ(Say("--effect").exit_code, 1);
}

TEST_F(CliTest, VoicesThePluginRejectsAreNeitherListedNorAccepted) {
  const fs::path voices = dir_.path() / "voices";
  fs::create_directories(voices / "KSN_Lorvane_broken");
  std::ofstream(voices / "KSN_Lorvane_broken" / "voice_info.json")
      << R"({"name": "broken", "language": "English US", "speaker_id": "seven"})";
  for (const char* folder : {"KSN_Lorvane_tone", "KSN_Lorvane_tone-de"}) {
    lorvane::test::MirrorFolder(stage_ / folder, voices / folder);
  }

  const ProcessResult listed = SayWithVoices(voices, "--list-voices");
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out, "tone\tEnglish US\t" + (voices / "KSN_Lorvane_tone").string() + "\n" + "tone-de\tGerman\t" +
                            (voices / "KSN_Lorvane_tone-de").string() + "\n");

  for (const char* name : {"broken", "nosuch"}) {
    SCOPED_TRACE(name);
    for (const std::string& out :
         std::vector<std::string>{"", "--out " + ShellQuote((dir_.path() / "voice.wav").string())}) {
      const ProcessResult run = SayWithVoices(voices, "--voice " + std::string(name) + " " + out + " hello");
      EXPECT_EQ(run.exit_code, 1) << out;
      EXPECT_NE(run.err.find("no voice named '" + std::string(name) + "'"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }

  // Without --voice the file is spoken with the first voice the plug-in took.
  const ProcessResult first = SayWithVoices(voices, "--out " + ShellQuote((dir_.path() / "first.wav").string()) + " hello");
  EXPECT_EQ(first.exit_code, 0) << first.err;
}

// --rate, --pitch and --volume are percentages of the voice's normal value.
// The tone voice's words last inversely to its speed and its amplitude
// follows its volume, both on the device and in a file.
TEST_F(CliTest, AttributesArePercentagesOfTheVoicesNormal) {
  for (const bool with_out : {true, false}) {
    SCOPED_TRACE(with_out ? "--out" : "device");
    const double normal = WavSamples(SpeakToWav(std::string("--rate 100 ") + kLongText, with_out, "normal.wav"));
    const double faster = WavSamples(SpeakToWav(std::string("--rate 150 ") + kLongText, with_out, "faster.wav"));
    ASSERT_GT(normal, 0);
    EXPECT_GT(faster / normal, 0.6);
    EXPECT_LT(faster / normal, 0.75);

    const int quiet_peak = PeakAmplitude(SpeakToWav("hello", with_out, "quiet.wav"));
    const int loud_peak = PeakAmplitude(SpeakToWav("--volume 200 hello", with_out, "loud.wav"));
    EXPECT_GT(quiet_peak, 0);
    EXPECT_EQ(loud_peak, 2 * quiet_peak);
  }
}

// The tone voice's engine takes speed 50..400, pitch 50..200 and volume
// 0..500 around a normal of 100 each.
TEST_F(CliTest, AttributeBeyondTheVoiceIsRefusedWithItsRange) {
  struct Case {
    const char* args;
    const char* range;  // empty: accepted
  };
  const Case cases[] = {
      {"--rate 50", ""},           {"--rate 400", ""},           {"--pitch 200", ""},
      {"--volume 0", ""},          {"--volume 500", ""},         {"--rate 401", "50 to 400"},
      {"--rate 49", "50 to 400"},  {"--pitch 201", "50 to 200"}, {"--volume 501", "0 to 500"},
      {"--volume -1", "0 to 500"},
  };
  for (const bool with_out : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.args) + (with_out ? " --out" : " device"));
      const std::string out = with_out ? "--out " + ShellQuote((dir_.path() / "range.wav").string()) + " " : "";
      const ProcessResult run = Say(std::string("--quiet ") + out + c.args + " hello", "null,fast");
      if (*c.range == '\0') {
        EXPECT_EQ(run.exit_code, 0) << run.err;
      } else {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(c.range), std::string::npos) << run.err;
      }
    }
  }
}

// Every `./lorvane.sh say` example of the README runs as the script runs it,
// on the installed voices, and succeeds.
TEST_F(CliTest, ADictionaryChangesHowTheVoiceSaysAWord) {
  // The tone voice sounds a word as long as its respelling: 15 bytes for 5.
  const std::string dict = dir_.Write("names.dict", "three\tthreethreethree\n").string();
  const fs::path plain = SpeakToWav(kTwoMarks, true, "plain.wav");
  for (bool with_out : {true, false}) {
    SCOPED_TRACE(with_out ? "--out" : "device");
    const fs::path respelled = SpeakToWav("--dict " + ShellQuote(dict) + " " + kTwoMarks, with_out, "respelled.wav");
    EXPECT_EQ(WavSamples(respelled) - WavSamples(plain), 10 * (22050 / 100));
  }
  const ProcessResult spoken = Say("--dict " + ShellQuote(dict) + " " + kTwoMarks);
  EXPECT_EQ(spoken.exit_code, 0) << spoken.err;
  EXPECT_EQ(spoken.out, "mark 1\nmark 2\ndone\n");

  const ProcessResult missing = Say("--dict " + ShellQuote((dir_.path() / "none.dict").string()) + " hello");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.dict cannot be used"), std::string::npos) << missing.err;
  const std::string broken = dir_.Write("broken.dict", "no tab on this line\n").string();
  const ProcessResult refused =
      Say("--dict " + ShellQuote(broken) + " --out " + ShellQuote((dir_.path() / "x.wav").string()) + " hello");
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("-153"), std::string::npos) << refused.err;
}

// They speak with the espeak voices.
TEST_F(CliTest, EveryReadmeExampleSucceeds) {
  if (!LORVANE_ESPEAK_VOICES) GTEST_SKIP() << "this build has no espeak voices";
  const std::vector<std::string> examples = ReadmeSayExamples();
  ASSERT_FALSE(examples.empty()) << "no ./lorvane.sh say example found in " << SourceFolder() / "README.md";
  const fs::path stage = LORVANE_STAGE_DIR;
  const fs::path stage_plugin = stage / "KSN_Lorvane" / "bin" / PluginFile();
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    const ProcessResult run =
        Execute(LORVANE_SAY_PATH,
                "--plugin " + ShellQuote(stage_plugin.string()) + " --voices " + ShellQuote(stage.string()) + " " + example,
                "wav:" + (dir_.path() / "played.wav").string() + ",fast");
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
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
  fs::remove(stage / "KSN_Lorvane" / "bin" / LibraryFile("libnxplay"));
  const ProcessResult run =
      Execute(LORVANE_SAY_PATH, "--plugin " + ShellQuote((stage / "KSN_Lorvane" / "bin" / PluginFile()).string()) +
                                    " --voices " + ShellQuote(stage.string()) + " hello");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "done\n");
  EXPECT_NE(LogFile().find("SpeechEngine::SampleAudio: Speak failed: NXAPI error in NXAPI_Speak"), std::string::npos);
}

TEST_F(CliTest, LogLevelComesFromTheSettingsStore) {
  const std::uint32_t warning_level = 3;
  StoreLogLevel(platform::kRegDword, &warning_level, sizeof warning_level);
  ASSERT_EQ(Say(kTwoMarks).exit_code, 0);
  const std::string log = LogFile();
  EXPECT_NE(log.find("] [warning] GetResourceByKey 'english' not found"), std::string::npos);
  EXPECT_EQ(log.find("] [info] Lorvane::Initialize"), std::string::npos);
  EXPECT_EQ(log.find("] [debug] "), std::string::npos);
}

TEST_F(CliTest, LogLevelZeroWritesTraceLines) {
  const std::uint32_t trace_level = 0;
  StoreLogLevel(platform::kRegDword, &trace_level, sizeof trace_level);
  ASSERT_EQ(Say(kTwoMarks).exit_code, 0);
  EXPECT_NE(LogFile().find("] [trace] Logging Setup complete"), std::string::npos);
}

TEST_F(CliTest, LogLevelOfTheWrongTypeGivesLevelOneWithAWarning) {
  const char text[] = "3";
  StoreLogLevel(platform::kRegString, text, sizeof text);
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
    const ProcessResult run = Execute(LORVANE_EXIT_HOST, ShellQuote(plugin_.string()) + " " + mode);
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
}

}  // namespace

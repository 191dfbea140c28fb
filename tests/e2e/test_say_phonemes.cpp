// lorvane-say --phonemes and --ipa: the voice's phonemes printed instead of
// speech, exact on the tone voices of the test stage and espeak-ng's on the
// installed espeak voices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_files.h"
#include "lorvane_test_paths.h"
#include "program_run.h"
#include "temp_dir.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::PluginFile;
using lorvane::test::ReadWholeFile;
using lorvane::test::ShellQuote;

using SayRun = lorvane::test::ProgramRun;

class SayPhonemes : public testing::Test {
 protected:
  // lorvane-say with `args` on the voices of `stage`, on no sound device: a
  // run that spoke instead of printing would still end.
  SayRun Say(const fs::path& stage, const std::string& args) const {
    const fs::path plugin = stage / "KSN_Lorvane" / "bin" / PluginFile();
    lorvane::test::ProgramCall call;
    call.program = LORVANE_SAY_PATH;
    call.args = "--plugin " + ShellQuote(plugin.string()) + " --voices " + ShellQuote(stage.string()) + " " + args;
    call.env = lorvane::test::TempFolderEnv(dir_.path());
    call.env.insert(call.env.end(), {{"LORVANE_LOG_DIR", (dir_.path() / "logs").string()},
                                     {"LORVANE_REGISTRY_DIR", (dir_.path() / "registry").string()},
                                     {"LORVANE_AUDIO_DEVICE", "null"},
                                     {"LORVANE_LOG_CONSOLE", "0"}});
    call.scratch = dir_.path();
    return lorvane::test::RunProgram(call);
  }

  lorvane::test::TempDir dir_;
};

TEST_F(SayPhonemes, PrintsTheVoicesPhonemesInsteadOfSpeaking) {
  struct Run {
    const char* stage;
    const char* args;
    const char* printed;
  };
  const std::string tone = LORVANE_TEST_STAGE_DIR;
  const std::string espeak = LORVANE_STAGE_DIR;
  const Run runs[] = {
      {tone.c_str(), "--phonemes 'Hello big world.'", "HELLO|BIG|WORLD.\n"},
      {tone.c_str(), "--ipa 'Hello big world.'", "HELLO|BIG|WORLD.\n"},
      {tone.c_str(), "--voice tone-de --phonemes 'Guten Tag'", "GUTEN|TAG\n"},
      {espeak.c_str(), "--phonemes hello", "h@l'oU\n"},
      {espeak.c_str(), "--ipa 'hello world'", "h\xc9\x99l\xcb\x88o\xca\x8a w\xcb\x88\xc9\x9c\xcb\x90ld\n"},
  };
  for (const Run& run : runs) {
    if (run.stage == espeak.c_str() && !LORVANE_ESPEAK_VOICES) continue;  // a Windows build has none
    const SayRun said = Say(run.stage, run.args);
    EXPECT_EQ(said.exit_code, 0) << run.args << ": " << said.err;
    EXPECT_EQ(said.out, run.printed) << run.args;
  }
}

TEST_F(SayPhonemes, RefusesWhatCannotBePrinted) {
  const SayRun with_out = Say(LORVANE_TEST_STAGE_DIR, "--phonemes --out x.wav hello");
  EXPECT_EQ(with_out.exit_code, 1);
  EXPECT_NE(with_out.err.find("--phonemes and --ipa print text"), std::string::npos) << with_out.err;
  const SayRun empty = Say(LORVANE_TEST_STAGE_DIR, "--phonemes ''");
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_NE(empty.err.find("analysing the text"), std::string::npos) << empty.err;
  EXPECT_EQ(empty.out, "");
}

}  // namespace

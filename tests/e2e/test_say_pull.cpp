// lorvane-say --out -: speech streamed to standard output through the pull
// API, on the tone voices for exact audio and on espeak end to end.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

constexpr std::size_t kHeader = 44;
const char kTwoMarks[] = "'one <mark name=\"1\"/> two <mark name=\"2\"/> three'";

using SayRun = lorvane::test::ProgramRun;

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class SayPull : public testing::Test {
 protected:
  // lorvane-say with `args` on the voices of `stage`, its standard output
  // into a pipe or a file; standard output and error are captured.
  SayRun Say(const fs::path& stage, const std::string& args, bool out_through_pipe = false) const {
    const fs::path plugin = stage / "KSN_Lorvane" / "bin" / PluginFile();
    lorvane::test::ProgramCall call;
    call.program = LORVANE_SAY_PATH;
    call.args = "--plugin " + ShellQuote(plugin.string()) + " --voices " + ShellQuote(stage.string()) + " " + args;
    call.env = lorvane::test::TempFolderEnv(dir_.path());
    call.env.insert(call.env.end(), {{"LORVANE_LOG_DIR", (dir_.path() / "logs").string()},
                                     {"LORVANE_REGISTRY_DIR", (dir_.path() / "registry").string()},
                                     {"LORVANE_LOG_CONSOLE", "0"}});
    call.out_through_pipe = out_through_pipe;
    call.scratch = dir_.path();
    return lorvane::test::RunProgram(call);
  }
  SayRun SayTone(const std::string& args, bool out_through_pipe = false) const {
    return Say(LORVANE_TEST_STAGE_DIR, args, out_through_pipe);
  }

  // The samples lorvane-say writes into a WAV file for `args`.
  std::string FileSamples(const std::string& args) const {
    const fs::path wav = dir_.path() / "file.wav";
    EXPECT_EQ(SayTone("--quiet --out " + ShellQuote(wav.string()) + " " + args).exit_code, 0);
    return ReadWholeFile(wav).substr(kHeader);
  }

  lorvane::test::TempDir dir_;
};

TEST_F(SayPull, AWavStreamOfWhatFileOutputWritesWithMarksOnStandardError) {
  const std::string samples = FileSamples(kTwoMarks);
  ASSERT_GT(samples.size(), 10000u);

  // Through a pipe: the header announces a stream of unknown length, and
  // nothing but the audio reaches standard output.
  const SayRun piped = SayTone("--out - " + std::string(kTwoMarks), true);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err, "mark 1\nmark 2\ndone\n");
  ASSERT_EQ(piped.out.size(), kHeader + samples.size());
  EXPECT_EQ(piped.out.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(piped.out, 24), 22050u);
  EXPECT_EQ(Le32(piped.out, 40), 0xFFFFFFFFu);
  EXPECT_EQ(piped.out.substr(kHeader), samples);

  // Into a file: the sizes are put right at the end, so any reader takes it.
  const SayRun to_file = SayTone("--quiet --out - " + std::string(kTwoMarks));
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(to_file.err, "");
  const fs::path saved = dir_.path() / lorvane::test::kProgramOutputFile;
  SF_INFO info{};
  SNDFILE* file = sf_open(saved.string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_close(file);
  EXPECT_EQ(std::size_t(info.frames), samples.size() / 2);
}

TEST_F(SayPull, RawIsTheBareSamplesAndSampleRateConverts) {
  const std::string samples = FileSamples(kTwoMarks);
  const SayRun raw = SayTone("--quiet --raw --out - " + std::string(kTwoMarks));
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  EXPECT_EQ(raw.out, samples);

  for (int rate : {8000, 44100}) {
    SCOPED_TRACE(rate);
    const SayRun converted = SayTone("--quiet --sample-rate " + std::to_string(rate) + " --out - " + kTwoMarks, true);
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    EXPECT_EQ(Le32(converted.out, 24), std::uint32_t(rate));
    const double expected = static_cast<double>(samples.size()) * rate / 22050;
    EXPECT_NEAR(static_cast<double>(converted.out.size() - kHeader), expected, expected * 0.01 + 64);
  }
  // --rate keeps its meaning (speed); a rate the SDK cannot convert to and
  // the stream options without --out - are refused.
  EXPECT_EQ(SayTone("--quiet --rate 200 --raw --out - " + std::string(kTwoMarks)).exit_code, 0);
  EXPECT_EQ(SayTone("--sample-rate 9000 --out - hello").exit_code, 1);
  EXPECT_EQ(SayTone("--raw hello").exit_code, 1);
}

// A voice whose engine fails at its fifth frame: the frames before it are
// on standard output already, which only a stream written block by block
// can show, and the failure is reported.
TEST_F(SayPull, BlocksLeaveAsTheyAreSynthesized) {
  const fs::path stage = dir_.path() / "stage";
  fs::copy(LORVANE_TEST_STAGE_DIR, stage, fs::copy_options::recursive);
  std::ofstream(stage / "KSN_Lorvane_tone" / "tone" / "g22" / "tone.ini") << "frame_result=-3\nframe_at=5\n";
  const SayRun run = Say(stage, "--quiet --raw --out - 'one two three four five six seven eight nine ten'");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("synthesizing the speech failed"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.size(), 4u * 4410u) << "four engine frames of the tone voice";
}

// The espeak voice end to end: real speech streams as a valid WAV.
TEST_F(SayPull, EspeakStreamsRealSpeech) {
  if (!LORVANE_ESPEAK_VOICES) GTEST_SKIP() << "this build has no espeak voices";
  const SayRun run =
      Say(LORVANE_STAGE_DIR, "--voice espeak-en --quiet --out - 'The quick brown fox jumps over the lazy dog.'", true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_GT(run.out.size(), kHeader + 22050u) << "more than half a second of speech";
  EXPECT_EQ(run.out.substr(0, 4), "RIFF");
  long long energy = 0;
  for (std::size_t i = kHeader; i + 1 < run.out.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, run.out.data() + i, 2);
    energy += sample < 0 ? -sample : sample;
  }
  EXPECT_GT(energy / static_cast<long long>((run.out.size() - kHeader) / 2), 200) << "speech, not silence";
}

}  // namespace

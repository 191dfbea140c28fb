// The tone engine module, loaded by path as the SDK loads it: exports and
// versions, loading, the rate, information ids and injected failures.
#include "lorvane_test_paths.h"
#include "tone_engine_fixture.h"

namespace lorvane::test {
namespace {

// ---------------------------------------------------------------------------
// Exports and versions

struct Build {
  // Location of the built module, opened directly as a library.
  const char* path;
  // Appended after "_" to language-specific export names and to the version symbols.
  const char* suffix;
  // Expected values of the four NX_gVersion*_ symbols, in order.
  int version[4];
  // Expected GetDefVersion string, the four numbers joined by dots.
  const char* versionText;
};

// The KOR build carries a different version from the other two.
const Build kBuilds[] = {
    {LORVANE_TONE_ENG_LIB, "ENG", {4, 0, 0, 0}, "4.0.0.0"},
    {LORVANE_TONE_GER_LIB, "GER", {4, 0, 0, 0}, "4.0.0.0"},
    {LORVANE_TONE_KOR_LIB, "KOR", {3, 12, 4, 9}, "3.12.4.9"},
};

// For every build, each stem listed in NX_ENGINE_ENTRY_POINTS must resolve. Stems marked
// NX_ENTRY_LANG_SUFFIX are looked up as "NX_<stem>_<suffix>", and all others as "NX_<stem>".
TEST(ToneExports, EveryBuildExportsEveryStemByItsSdkName) {
  for (const Build& build : kBuilds) {
    const ToneModule& module = ToneModule::Open(build.path, build.suffix);
    ASSERT_TRUE(module.IsOpen()) << build.path;
#define EXPECT_EXPORTED(stem, form, need, naming)                                                         \
  EXPECT_NE(module.Symbol(naming == NX_ENTRY_LANG_SUFFIX ? std::string("NX_" #stem "_") + build.suffix \
                                                         : std::string("NX_" #stem)),                      \
            nullptr)                                                                                         \
      << #stem << " in " << build.suffix;
    // The list macro expands EXPECT_EXPORTED once for each entry point, so a stem added to the
    // list is checked here automatically.
    NX_ENGINE_ENTRY_POINTS(EXPECT_EXPORTED)
#undef EXPECT_EXPORTED
  }
}

TEST(ToneExports, VersionNumbersAndDefaultVersionAgree) {
  // Each name gets the build suffix appended, e.g. "NX_gVersionFirst_ENG".
  const char* kNames[] = {"NX_gVersionFirst_", "NX_gVersionSecond_", "NX_gVersionThird_", "NX_gVersionFourth_"};
  for (const Build& build : kBuilds) {
    const ToneModule& module = ToneModule::Open(build.path, build.suffix);
    for (int i = 0; i < 4; ++i) {
      // These symbols are data, not functions, so their address is read as a pointer to an int.
      const auto* number = static_cast<const int*>(module.Symbol(kNames[i] + std::string(build.suffix)));
      ASSERT_NE(number, nullptr);
      EXPECT_EQ(*number, build.version[i]) << kNames[i] << build.suffix;
    }
    EXPECT_STREQ(TONE_ENTRY(module, GetDefVersion)(), build.versionText);
  }
}

// ---------------------------------------------------------------------------
// Loading, rate, information

TEST_F(ToneEngineTest, LoadFailsForAMissingDataRoot) {
  // A path under the temporary root that does not exist.
  const std::string missing = root_.str() + "/nowhere";
  // Both the load and the verify call report the missing root.
  EXPECT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, missing.c_str(), ""), TONE_LOAD_ERR_DATA_ROOT);
  EXPECT_EQ(TONE_ENTRY(eng_, VerifyTTS)(0, missing.c_str()), TONE_LOAD_ERR_DATA_ROOT);
  int size = 0;
  int16_t buffer[8];
  // Because the load failed, no voice is loaded and synthesis is refused.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToBufferEX)(0, "a", buffer, &size, 0, 0, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            TONE_ERR_NOT_LOADED);
}

TEST_F(ToneEngineTest, BadToneIniFailsTheLoad) {
  // Each single line is one the ini parser refuses, covering bad values, an unknown key, a key
  // with no value and trailing characters. Any of them makes the whole load fail.
  for (const char* ini : {"rate=12345\n", "colour=red\n", "rate\n", "load_result=40000\n", "info_result=0\n",
                          "frame_at=0\n", "emphasis=2\n", "rate=22050x\n"}) {
    // tone.ini is rewritten on every pass, so each case is tested alone.
    root_.Write("tone.ini", ini);
    EXPECT_EQ(Load(), TONE_LOAD_ERR_INI) << ini;
  }
}

TEST_F(ToneEngineTest, RateComesFromToneIniAndSetsTheFrameSize) {
  // Even before a load, the rate query gives 22050 and the frame size 4410 bytes, a tenth of a
  // second of 16-bit samples.
  EXPECT_EQ(Info(NX_TTSINFO_SAMPLING_RATE), 22050) << "before any load";
  EXPECT_EQ(FrameSize(), 4410) << "before any load";
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Info(NX_TTSINFO_SAMPLING_RATE), 22050) << "without tone.ini";
  for (int rate : {8000, 11025, 16000, 22050, 44100, 48000}) {
    // The content is passed as tone.ini. The comment line, the spaces around "=" and the blank
    // line must all be accepted.
    ASSERT_EQ(Load("# test voice\n  rate = " + std::to_string(rate) + "  \n\n"), 0);
    EXPECT_EQ(Info(NX_TTSINFO_SAMPLING_RATE), rate);
    EXPECT_EQ(FrameSize(), FrameBytes(rate)) << rate;
    // Speaks "ab" on thread 0 with default prosody: two bytes of tone plus one word gap, both
    // scaled to the rate.
    const Synthesis spoken = Speak("ab", {}, 0, rate);
    EXPECT_EQ(spoken.samples.size(), static_cast<size_t>(ToneSamples(2, rate) + GapSamples(rate))) << rate;
  }
  // 11025 / 10 = 1102.5 is cut to 1102 samples, which is 2204 bytes.
  EXPECT_EQ(FrameBytes(11025), 2204) << "frames are whole samples";
}

TEST_F(ToneEngineTest, InformationIdsReportTheRanges) {
  ASSERT_EQ(Load(), 0);
  // Ids 11 to 22 come in threes whose values match the pitch, speed, volume and pause bounds the
  // frame call enforces (pitch 49, speed 401, volume 501 and pause 65536 are refused there). Id 10
  // reports the rate.
  const std::pair<int, int> kExpected[] = {{11, 200}, {12, 100}, {13, 50},    {14, 400}, {15, 100}, {16, 50},
                                           {17, 500}, {18, 100}, {19, 0},     {20, 65535}, {21, 0}, {22, 0},
                                           {10, 22050}};
  for (const auto& [id, value] : kExpected) EXPECT_EQ(Info(id), value) << "id " << id;

  char date[NX_TTSINFO_BUILD_DATE_SIZE];
  // Prefilling with 'x' exposes any byte the call leaves unwritten. The expected value shows the
  // unused tail is zero-filled.
  std::memset(date, 'x', sizeof date);
  // Id 0 writes a text into the caller's buffer through the int* parameter, hence the cast.
  ASSERT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(0, nullptr, reinterpret_cast<int*>(date), sizeof date), 0);
  EXPECT_EQ(std::string(date, sizeof date), std::string("2026.12.12") + std::string(6, '\0'));

  int value = 0;
  // Id 5 is not answered.
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(5, nullptr, &value, sizeof value), TONE_ERR_UNSUPPORTED);
  // Two bytes cannot hold an int answer.
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(11, nullptr, &value, 2), TONE_ERR_BUFFER);
  // One byte short of NX_TTSINFO_BUILD_DATE_SIZE is refused.
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(0, nullptr, reinterpret_cast<int*>(date), 15), TONE_ERR_BUFFER);
}

// ---------------------------------------------------------------------------
// Injected failures

TEST_F(ToneEngineTest, InjectedLoadResultLeavesTheVoiceUnloaded) {
  // Load returns the injected value, and VerifyTTS reports the same value afterwards.
  EXPECT_EQ(Load("load_result=-7\n"), -7);
  EXPECT_EQ(TONE_ENTRY(eng_, VerifyTTS)(0, root_.str().c_str()), -7);
  int16_t buffer[8];
  int size = 0;
  // A load that returned an injected failure leaves the voice unloaded, just like a real failure.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToBufferEX)(0, "a", buffer, &size, 0, 0, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            TONE_ERR_NOT_LOADED);
}

TEST_F(ToneEngineTest, InjectedFrameResultFailsOneCallAndTheTextGoesOn) {
  ASSERT_EQ(Load(), 0);
  // Reference audio recorded before any failure is injected.
  const Synthesis clean = Speak("Hello world. Again.");
  // frame_at=2 makes the second frame call of the text return -5.
  ASSERT_EQ(Load("frame_result=-5\nframe_at=2\n"), 0);
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  // 2205 samples is one 4410-byte frame at 22050 Hz.
  std::vector<int16_t> buffer(2205);
  std::vector<int16_t> audio;
  std::vector<int> results;
  // state stays 1 after a failed call, so the next call resumes the same text.
  for (int state = 0;; state = 1) {
    // -1 lets the check below see whether the failing call resets size to 0.
    int size = -1;
    const int result = frame(0, "Hello world. Again.", buffer.data(), &size, state, 0, 0, nullptr, sync, -1, -1, -1,
                             -1, 0, 0);
    results.push_back(result);
    if (result == -5) {
      EXPECT_EQ(size, 0);
      // nFirstWord -1 means the failed call reported no words.
      EXPECT_EQ(sync->nFirstWord, -1);
      continue;
    }
    ASSERT_GE(result, 0);
    // Only successful calls add audio. If the failed call had consumed samples, audio would differ
    // from clean.
    audio.insert(audio.end(), buffer.begin(), buffer.begin() + size / 2);
    if (result == NX_FRAME_LAST) break;
  }
  TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(results[0], NX_FRAME_MORE);
  EXPECT_EQ(results[1], -5);
  // The injection fires exactly once for the text.
  EXPECT_EQ(std::count(results.begin(), results.end(), -5), 1);
  EXPECT_EQ(audio, clean.samples);
}

TEST_F(ToneEngineTest, InjectedInfoResultSparesTheRate) {
  // info_result forces the return value of information queries.
  ASSERT_EQ(Load("info_result=3\nrate=16000\n"), 0);
  int value = 0;
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(11, nullptr, &value, sizeof value), 3);
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(0, nullptr, &value, sizeof value), 3);
  // The rate query still yields the configured rate despite the injected result.
  EXPECT_EQ(Info(NX_TTSINFO_SAMPLING_RATE), 16000);
}

TEST_F(ToneEngineTest, DatabaseAnswersComeFromToneIni) {
  ASSERT_EQ(Load("db_info=7\nemphasis=1\n"), 0);
  int value = 0;
  // Id 1 returns the db_info value, and id 2 is not answered.
  EXPECT_EQ(TONE_ENTRY(eng_, GetDBInfo)(1, 0, &value, sizeof value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(TONE_ENTRY(eng_, GetDBInfo)(2, 0, &value, sizeof value), TONE_ERR_UNSUPPORTED);
  EXPECT_EQ(TONE_ENTRY(eng_, DoesSupportEmphasis)(0), 1);
  // The speaker name is the name of the data root's parent directory.
  EXPECT_STREQ(TONE_ENTRY(eng_, GetSpeakerName)(0), root_.path().parent_path().filename().string().c_str());
}

}  // namespace
}  // namespace lorvane::test

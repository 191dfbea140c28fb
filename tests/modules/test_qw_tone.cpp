// The qw wrapper over the tone generator (libqwttswrapper.so), loaded by
// path: its exports, the handle protocol, synthesis with both sync pointers
// on UTF-8 text, phonemes, settings, error texts and logging.
#include "../support/temp_dir.h"
#include "engine/qw_wrapper.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {
namespace {

// The wrapper's own entry points, resolved by name as the SDK resolves them.
struct Wrapper {
// One function-pointer member for each wrapper entry point, null until resolved.
#define QW_MEMBER(name) QWWRAPPER_##name##_FUNC name = nullptr;
  QW_WRAPPER_ENTRY_POINTS(QW_MEMBER)
#undef QW_MEMBER

  explicit Wrapper(const ToneModule& module) {
// Each member is looked up under "qwwrapper_" followed by its name.
#define QW_RESOLVE(name) name = reinterpret_cast<QWWRAPPER_##name##_FUNC>(module.Symbol("qwwrapper_" #name));
    QW_WRAPPER_ENTRY_POINTS(QW_RESOLVE)
#undef QW_RESOLVE
  }
};

// Filled by CaptureLog and read by the logging test, which clears it first.
std::vector<std::pair<int, std::string>> g_log;

// Stores each message with its level, in call order.
void CaptureLog(const char*, const char* message, int level, void*) { g_log.emplace_back(level, message); }

class QwToneTest : public ::testing::Test {
 protected:
  // Each test gets a freshly loaded voice from its own empty temp root. TearDown unloads it as a
  // voice, and the test fails if the wrapper refuses.
  void SetUp() override {
    ASSERT_TRUE(module_.IsOpen()) << module_.OpenError();
    ASSERT_EQ(qw_.LOADTTS(&voice_, root_.str().c_str(), "tone", "en-US", 22050), 0);
    ASSERT_NE(voice_, nullptr);
  }
  void TearDown() override {
    if (voice_ != nullptr) {
      EXPECT_EQ(qw_.UNLOADTTS(voice_, QW_UNLOAD_VOICE), 0);
    }
  }

  // Makes a channel with LOADTTS_EXT and then gives it the voice's settings through CopyInfo; the
  // tests below check that this copy carries speed and rate.
  QW_HANDLE Channel(int rate = 22050) {
    QW_HANDLE channel = qw_.LOADTTS_EXT(root_.str().c_str(), "tone", "en-US", rate);
    EXPECT_NE(channel, nullptr);
    if (channel != nullptr) {
      EXPECT_EQ(qw_.CopyInfo(channel, voice_), 0);
    }
    return channel;
  }

  int FrameSize(QW_HANDLE channel) {
    int size = 0;
    // With no text and no buffer, state 0 only reports the frame size and returns NX_FRAME_MORE.
    // The size is 4410 at 22050 and 3200 at 16000, a fifth of the rate each time.
    EXPECT_EQ(qw_.TextToBufferEX(channel, 0, nullptr, nullptr, &size, 0, 0, -1, nullptr, nullptr, -1, -1, -1, -1, 0,
                                 0),
              NX_FRAME_MORE);
    return size;
  }

  // A text through qwwrapper_TextToBufferEX as the SDK calls it: speaker -1,
  // both sync pointers; the old one must come back untouched.
  Synthesis Speak(QW_HANDLE channel, const std::string& text) {
    // The new sync form comes from the tone module and is freed through its matching entry once
    // the frames are done.
    auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(module_, AllocSyncInfo_New)());
    NX_SYNC_INFO_OLD old;
    // The old form is filled with 0x33 and copied, so any write by the wrapper shows up in the
    // byte compare below.
    std::memset(&old, 0x33, sizeof old);
    const NX_SYNC_INFO_OLD before = old;
    Synthesis result = RunFrames(
        [&](int state, void* buffer, int* size) {
          return qw_.TextToBufferEX(channel, 0, text.c_str(), buffer, size, state, 0, -1, &old, sync, -1, -1, -1,
                                    -1, 0, 0);
        },
        FrameSize(channel), sync);
    EXPECT_EQ(std::memcmp(&old, &before, sizeof old), 0) << "the old form stays untouched";
    TONE_ENTRY(module_, FreeSyncInfo_New)(sync);
    return result;
  }

  std::string LastError(QW_HANDLE handle) {
    char message[QW_ERROR_MESSAGE_SIZE];
    // Filling the buffer with 'x' first means a message written without a terminator fails the
    // memchr check.
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(qw_.GetLastErrorMsg(handle, message), 0);
    EXPECT_NE(std::memchr(message, '\0', sizeof message), nullptr);
    return message;
  }

  // Declared before qw_ so it is initialised first, because qw_ resolves its entries from it.
  const ToneModule& module_ = ToneModule::Open(LORVANE_QW_TONE_LIB, "QW");
  Wrapper qw_{module_};
  TempDir root_;
  QW_HANDLE voice_ = nullptr;
};

// With naming NX_ENTRY_LANG_SUFFIX a stem must be exported as "NX_<stem>_QW", and otherwise as
// plain "NX_<stem>".
TEST(QwToneExports, EveryWrapperEntryAndEveryStemWithTheQwSuffix) {
  const ToneModule& module = ToneModule::Open(LORVANE_QW_TONE_LIB, "QW");
  ASSERT_TRUE(module.IsOpen()) << module.OpenError();
#define EXPECT_WRAPPER_ENTRY(name) EXPECT_NE(module.Symbol("qwwrapper_" #name), nullptr) << #name;
  QW_WRAPPER_ENTRY_POINTS(EXPECT_WRAPPER_ENTRY)
#undef EXPECT_WRAPPER_ENTRY
#define EXPECT_STEM(stem, form, need, naming) \
  EXPECT_NE(module.Symbol(naming == NX_ENTRY_LANG_SUFFIX ? "NX_" #stem "_QW" : "NX_" #stem), nullptr) << #stem;
  NX_ENGINE_ENTRY_POINTS(EXPECT_STEM)
#undef EXPECT_STEM
  char version[20];
  const Wrapper qw(module);
  ASSERT_EQ(qw.GetVersion(version, sizeof version), 0);
  EXPECT_STREQ(version, "4.0.0.0");
  EXPECT_EQ(qw.GetVersion(version, 7), TONE_ERR_BUFFER);
}

TEST_F(QwToneTest, HandlesAreCreatedCopiedAndReleasedByKind) {
  // The handle is preset to a non-null value to show that a failed load writes null back.
  QW_HANDLE missingVoice = reinterpret_cast<QW_HANDLE>(0x1);
  const std::string missing = root_.str() + "/nowhere";
  EXPECT_EQ(qw_.LOADTTS(&missingVoice, missing.c_str(), "tone", "en-US", 22050), TONE_LOAD_ERR_DATA_ROOT);
  EXPECT_EQ(missingVoice, nullptr);
  // A null handle still yields the message of the last failure.
  EXPECT_NE(LastError(nullptr).find("voice database cannot be loaded (-1)"), std::string::npos);
  EXPECT_EQ(qw_.LOADTTS_EXT(missing.c_str(), "tone", "en-US", 22050), nullptr);

  // Speed 200 is set on the voice only; the channel gets it through CopyInfo, and the sample count
  // for "ab" follows it.
  ASSERT_EQ(qw_.SetPitchSpeedVolumePause(voice_, -1, 200, -1, -1), 0);
  QW_HANDLE channel = Channel();
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(Speak(channel, "ab").samples.size(), static_cast<size_t>(ToneSamples(2, 22050, 200) + GapSamples(22050, 200)))
      << "CopyInfo carried the voice's speed";

  // Releasing with the wrong kind, or with the unknown kind 5, is refused and leaves the channel
  // usable, as the frame-size query then shows.
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_VOICE), TONE_ERR_ARGUMENT) << "a channel is not a voice";
  EXPECT_EQ(qw_.UNLOADTTS(channel, 5), TONE_ERR_ARGUMENT);
  EXPECT_EQ(FrameSize(channel), 4410) << "a refused release keeps the handle";
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_CHANNEL), 0);
  // After a release the handle is rejected by every call, including a second release.
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_CHANNEL), TONE_ERR_ARGUMENT) << "released twice";
  int size = 0;
  EXPECT_EQ(qw_.TextToBufferEX(channel, 0, nullptr, nullptr, &size, 0, 0, -1, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            TONE_ERR_ARGUMENT);
  EXPECT_EQ(qw_.CopyInfo(channel, voice_), TONE_ERR_ARGUMENT);
}

TEST_F(QwToneTest, Utf8TextIsMeasuredInBytes) {
  QW_HANDLE channel = Channel();
  // Word positions and sample counts are in bytes. The 6-byte first word gives 6 * 220 + 110
  // samples, the 7-byte "w\xC3\xB6rld." gives 7 * 220 + 110 plus 1102 more, and each of the two
  // bytes of the accented letter is its own phoneme.
  const Synthesis spoken = Speak(channel, "h\xC3\xA9llo w\xC3\xB6rld.");
  const std::vector<ReportedWord> words = AllWords(spoken);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ((std::vector<int>{words[0].samples, words[0].wordStart, words[0].wordEnd, words[0].sentenceEnd}),
            (std::vector<int>{6 * 220 + 110, 0, 6, 14}));
  EXPECT_EQ((std::vector<int>{words[1].samples, words[1].wordStart, words[1].wordEnd, words[1].sentenceStart}),
            (std::vector<int>{7 * 220 + 110 + 1102, 7, 14, 0}));
  ASSERT_EQ(words[0].phonemes.size(), 6u);
  EXPECT_EQ(words[0].phonemes[1].nPhoneme, 0xC3);
  EXPECT_EQ(words[0].phonemes[2].nPhoneme, 0xA9);
  EXPECT_EQ(spoken.results.back(), NX_FRAME_LAST);
  // The whole output is exactly the two words' samples.
  EXPECT_EQ(spoken.samples.size(), static_cast<size_t>(words[0].samples + words[1].samples));
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_CHANNEL), 0);
}

TEST_F(QwToneTest, RateComesFromTheCallerThenFromToneIni) {
  root_.Write("tone.ini", "rate=8000\n");
  QW_HANDLE asked = Channel(16000);
  int rate = 0;
  ASSERT_EQ(qw_.GetTTSInfo(asked, NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, sizeof rate), 0);
  // The channel asked for 16000, but CopyInfo replaced that with the voice's 22050.
  EXPECT_EQ(rate, 22050) << "CopyInfo gives the channel the voice's rate";
  QW_HANDLE own = qw_.LOADTTS_EXT(root_.str().c_str(), "tone", "en-US", 16000);
  ASSERT_EQ(qw_.GetTTSInfo(own, NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, sizeof rate), 0);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(FrameSize(own), 3200);
  // A rate of 0 lets tone.ini decide.
  QW_HANDLE fromIni = qw_.LOADTTS_EXT(root_.str().c_str(), "tone", "en-US", 0);
  ASSERT_EQ(qw_.GetTTSInfo(fromIni, NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, sizeof rate), 0);
  EXPECT_EQ(rate, 8000);
  ASSERT_EQ(qw_.GetTTSInfo(fromIni, NX_TTSINFO_SPEED_MAX, nullptr, &rate, sizeof rate), 0);
  EXPECT_EQ(rate, 400);
  for (QW_HANDLE handle : {asked, own, fromIni}) EXPECT_EQ(qw_.UNLOADTTS(handle, QW_UNLOAD_CHANNEL), 0);
}

TEST_F(QwToneTest, FailuresLeaveTheirTextOnTheHandle) {
  // tone.ini makes the first frame call return -9.
  root_.Write("tone.ini", "frame_result=-9\nframe_at=1\n");
  QW_HANDLE channel = qw_.LOADTTS_EXT(root_.str().c_str(), "tone", "en-US", 22050);
  ASSERT_NE(channel, nullptr);
  std::vector<int16_t> buffer(2205);
  int size = -1;
  // State 1 continues a text; with none started it fails and leaves its message on the channel.
  EXPECT_EQ(qw_.TextToBufferEX(channel, 0, "a", buffer.data(), &size, 1, 0, -1, nullptr, nullptr, -1, -1, -1, -1, 0,
                               0),
            TONE_ERR_NO_TEXT);
  EXPECT_EQ(LastError(channel), "qwwrapper: no text in progress (-3)");
  EXPECT_EQ(qw_.TextToBufferEX(channel, 0, "a", buffer.data(), &size, 0, 0, -1, nullptr, nullptr, -1, -1, -1, -1, 0,
                               0),
            -9)
      << "injected on the first call";
  // After the injected failure a continue call completes. The size (220 + 110) * 2 is twice the
  // 330 samples of a one-byte word, matching the int16_t buffer.
  EXPECT_EQ(qw_.TextToBufferEX(channel, 0, "a", buffer.data(), &size, 1, 0, -1, nullptr, nullptr, -1, -1, -1, -1, 0,
                               0),
            NX_FRAME_LAST);
  EXPECT_EQ(size, (220 + 110) * 2);
  EXPECT_EQ(qw_.SetPitchSpeedVolumePause(channel, 201, -1, -1, -1), TONE_ERR_ARGUMENT);
  EXPECT_EQ(LastError(channel), "qwwrapper: setting out of range (-1)");
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_CHANNEL), 0);

  // load_result makes the load itself fail with that code and write null back.
  root_.Write("tone.ini", "load_result=-640\n");
  QW_HANDLE refused = nullptr;
  EXPECT_EQ(qw_.LOADTTS(&refused, root_.str().c_str(), "tone", "en-US", 22050), -640);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(QwToneTest, PhonemesComeInThreeCalls) {
  QW_HANDLE channel = Channel();
  int progress = -1;
  char* phonemes = nullptr;
  int length = -1;
  // Fetching with state 1 before any text fails. State -1 without text succeeds with progress 0,
  // state 1 with text then returns all phonemes with progress 100, and state 2 without text
  // succeeds.
  EXPECT_EQ(qw_.TextToPhoneme(channel, 0, "Hello", 0, &progress, 1, 0, -1, 0, &phonemes, &length, -1, -1, -1, -1, -1,
                              0),
            TONE_ERR_NO_TEXT)
      << "fetch before start";
  EXPECT_EQ(qw_.TextToPhoneme(channel, 0, nullptr, 0, &progress, -1, 0, -1, 0, &phonemes, &length, -1, -1, -1, -1, -1,
                              0),
            0);
  EXPECT_EQ(progress, 0);
  ASSERT_EQ(qw_.TextToPhoneme(channel, 0, "Hello <b>world.", 0, &progress, 1, 0, -1, 0, &phonemes, &length, -1, -1,
                              -1, -1, -1, 0),
            0);
  // The "<b>" tag leaves no trace, and words are joined by "|".
  EXPECT_EQ(std::string(phonemes, static_cast<size_t>(length)), "HELLO|WORLD.");
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(qw_.TextToPhoneme(channel, 0, nullptr, 0, &progress, 2, 0, -1, 0, &phonemes, &length, -1, -1, -1, -1, -1,
                              0),
            0);

  int size = -1;
  // With no output buffer the call returns 1 and reports in size the 5 bytes of "ab cd".
  EXPECT_EQ(qw_.TextToTranscription(channel, "ab cd", nullptr, &size, -1, -1, -1, -1, -1, -1, 0), 1);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(qw_.UNLOADTTS(channel, QW_UNLOAD_CHANNEL), 0);
}

TEST_F(QwToneTest, SettingsAndUserSlotsOnTheVoiceHandle) {
  int first = -1, last = -1;
  // The pauses round-trip and are then set back to zero.
  ASSERT_EQ(qw_.SetFirstLastPause(voice_, 10, 20), 0);
  ASSERT_EQ(qw_.GetFirstLastPause(voice_, &first, &last), 0);
  EXPECT_EQ((std::pair<int, int>{first, last}), (std::pair<int, int>{10, 20}));
  EXPECT_EQ(qw_.SetCommaPause(voice_, 70000), TONE_ERR_ARGUMENT);
  ASSERT_EQ(qw_.SetFirstLastPause(voice_, 0, 0), 0);

  const std::string dictionary = root_.Write("user.csv", "a\tA\n").string();
  // A slot holds one dictionary: loading slot 3 again reports busy, and a null handle fails with
  // TONE_DICT_ERR_OTHER.
  EXPECT_EQ(qw_.LOAD_UserDict(voice_, 3, dictionary.c_str()), TONE_DICT_OK);
  EXPECT_EQ(qw_.LOAD_UserDict(voice_, 3, dictionary.c_str()), TONE_DICT_ERR_BUSY);
  EXPECT_EQ(qw_.LOAD_UserDict(nullptr, 4, dictionary.c_str()), TONE_DICT_ERR_OTHER);
  EXPECT_EQ(qw_.UNLOAD_UserDict_EXT(voice_, 3), TONE_DICT_OK);

  // The config entries are not in the wrapper table, so they are looked up by their suffixed
  // names.
  const auto loadConfig = reinterpret_cast<NX_LOAD_UserConfig_QW_FUNC>(module_.Symbol("NX_LOAD_UserConfig_QW"));
  const auto unloadConfig =
      reinterpret_cast<NX_UNLOAD_UserConfig_QW_FUNC>(module_.Symbol("NX_UNLOAD_UserConfig_QW"));
  const char config[] = "word_gap_ms=1";
  const std::string config_file = root_.Write("user.cfg", "word_gap_ms = 2\n").string();
  const auto loadConfigExt =
      reinterpret_cast<NX_LOAD_UserConfig_EXT_QW_FUNC>(module_.Symbol("NX_LOAD_UserConfig_EXT_QW"));
  EXPECT_EQ(loadConfig(voice_, 3, config_file.c_str()), TONE_DICT_OK);
  // sizeof config counts the terminating null; slot 4 takes its config from memory, with no file.
  EXPECT_EQ(loadConfigExt(voice_, 4, nullptr, config, sizeof config), TONE_DICT_OK);
  EXPECT_EQ(unloadConfig(voice_, 3), TONE_DICT_OK);
  EXPECT_EQ(unloadConfig(voice_, 4), TONE_DICT_OK);
  // An already emptied slot reports TONE_DICT_ERR_SLOT.
  EXPECT_EQ(unloadConfig(voice_, 4), TONE_DICT_ERR_SLOT);
}

TEST_F(QwToneTest, LogsGoThroughTheCallbackFromInitToUninit) {
  g_log.clear();
  ASSERT_EQ(qw_.GLOBAL_Init(CaptureLog, NXAPI_LOG_INFO), 0);
  QW_HANDLE voice = nullptr;
  ASSERT_EQ(qw_.LOADTTS(&voice, root_.str().c_str(), "tone", "en-US", 22050), 0);
  EXPECT_EQ(qw_.UNLOADTTS(voice, QW_UNLOAD_VOICE), 0);
  // Looks for the line that LOADTTS logs with its data root and its result.
  const auto logged = std::find_if(g_log.begin(), g_log.end(), [&](const auto& line) {
    return line.second == "qwwrapper_LOADTTS: " + root_.str() + " -> 0";
  });
  EXPECT_NE(logged, g_log.end());
  ASSERT_EQ(qw_.GLOBAL_Uninit(), 0);
  const size_t lines = g_log.size();
  // After Uninit, even a failing load logs nothing.
  EXPECT_EQ(qw_.LOADTTS(&voice, nullptr, "tone", "en-US", 22050), TONE_LOAD_ERR_DATA_ROOT);
  EXPECT_EQ(g_log.size(), lines) << "nothing after Uninit";
}

}  // namespace
}  // namespace lorvane::test

// The espeak engine's user dictionaries and configurations: an entry
// changes the audio of its word and nothing else, word timing still points
// at the word as written, a bad line refuses the whole file, and a
// configuration sets espeak-ng's parameters for the texts that name it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "espeak_test_support.h"

namespace lorvane::test {
namespace {

// Each user dictionary and configuration goes into a numbered slot, and every test uses the same
// two. TearDown frees both, so a later test always starts with empty slots.
constexpr int kDictSlot = 3;
constexpr int kConfigSlot = 4;

// Loads the English voice with neutral prosody. SetFirstLastPause(0, 0) keeps padding entries out
// of the word list, so entry indices line up with the words of the text.
class EspeakDict : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, kEnglish.root, ""), ESPEAK_LOAD_OK);
    ASSERT_EQ(TONE_ENTRY(eng_, SetPitchSpeedVolumePause)(100, 100, 100, 0, 0), 0);
    ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(0, 0), 0);
  }
  // Both slots are freed even when a test loaded nothing into them. Freeing an empty slot returns
  // ESPEAK_DICT_ERR_SLOT, and that result is ignored here.
  void TearDown() override {
    TONE_ENTRY(eng_, UNLOAD_UserDict)(kDictSlot);
    TONE_ENTRY(eng_, UNLOAD_UserConfig)(kConfigSlot);
    TONE_ENTRY(eng_, UNLOADTTS)(0);
  }

  // The content is passed from memory with its length, and no file path is given. The slot is what
  // Speak later names to apply it.
  int LoadDict(const std::string& content) {
    return TONE_ENTRY(eng_, LOAD_UserDict_EXT)(kDictSlot, nullptr, content.data(), static_cast<int>(content.size()));
  }
  int LoadConfig(const std::string& content) {
    return TONE_ENTRY(eng_, LOAD_UserConfig_EXT)(kConfigSlot, nullptr, content.data(),
                                                 static_cast<int>(content.size()));
  }

  // The four -1 prosody arguments leave the voice's stored settings in force. A dictIdx or
  // configIdx of -1 speaks without a dictionary or configuration, which is how the plain reference
  // runs are made.
  Synthesis Speak(const std::string& text, int dictIdx = -1, int configIdx = -1) {
    auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
    const auto frame = TONE_ENTRY(eng_, TextToBufferEX_UserConfig);
    Synthesis result = RunFrames(
        [&](int state, void* buffer, int* size) {
          return frame(0, text.c_str(), buffer, size, state, 0, 0, nullptr, sync, -1, -1, -1, -1, dictIdx, 0,
                       configIdx);
        },
        ESPEAK_FRAME_SAMPLES * 2, sync);
    TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
    return result;
  }

  // SetUp checks IsOpen before any entry point is used, so a module that fails to load stops the
  // test with its error.
  const ToneModule& eng_ = OpenEspeak(kEnglish);
};

// Samples of the entries [first, last) of a synthesis. espeak-ng varies
// its output a little from run to run, so lengths are compared, not samples.
int64_t EntrySamples(const Synthesis& synthesis, size_t first, size_t last) {
  const std::vector<ReportedWord> words = AllWords(synthesis);
  int64_t total = 0;
  // Indices past the end of the list add nothing, so a short synthesis gives a smaller total
  // rather than an out-of-range read.
  for (size_t i = first; i < last && i < words.size(); ++i) total += words[i].samples;
  return total;
}

::testing::AssertionResult Close(int64_t a, int64_t b) {
  // The tolerance is 5% of the larger length, with a floor of a hundredth of a second of samples.
  // For a = 10000 and b = 9600 at 22050 samples a second, the tolerance is max(500, 220) = 500,
  // and the difference of 400 passes.
  const int64_t tolerance = std::max<int64_t>(std::max(a, b) / 20, ESPEAK_RATE / 100);
  if (std::abs(a - b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by more than " << tolerance;
}

TEST_F(EspeakDict, ARespellingIsSpokenInPlaceOfItsWordAndNothingElseChanges) {
  // The line holds the word, a tab and its respelling. The line starting with # is a comment.
  ASSERT_EQ(LoadDict("# names\nnguyen\tsupercalifragilistic\n"), ESPEAK_DICT_OK);
  // Each sentence is a piece of its own, synthesized on its own.
  const std::string text = "I met him. NGUYEN. Then we left.";
  const Synthesis plain = Speak(text);
  const Synthesis with = Speak(text, kDictSlot);
  // The entries are I, met and him. (indices 0 to 2), then NGUYEN. (index 3), then the last three
  // words (indices 4 to 6). Each EntrySamples range below picks one of these sentences.
  const std::vector<std::string> expected = {"I", "met", "him.", "NGUYEN.", "Then", "we", "left."};
  EXPECT_EQ(CutWords(text, AllWords(with)), expected) << "word events cut the caller's words";
  EXPECT_EQ(CutWords(text, AllWords(plain)), expected);
  ASSERT_EQ(AllWords(with).size(), expected.size());
  EXPECT_TRUE(Close(EntrySamples(with, 0, 3), EntrySamples(plain, 0, 3))) << "the sentence before is untouched";
  EXPECT_TRUE(Close(EntrySamples(with, 4, 7), EntrySamples(plain, 4, 7))) << "the sentence after is untouched";
  // The word sounds as its respelling does, much longer than as written.
  const Synthesis respelled = Speak("I met him. supercalifragilistic. Then we left.");
  EXPECT_TRUE(Close(EntrySamples(with, 3, 4), EntrySamples(respelled, 3, 4)));
  // The respelling must make the entry more than half again as long as the word spoken as written.
  EXPECT_GT(EntrySamples(with, 3, 4), EntrySamples(plain, 3, 4) * 3 / 2);
}

TEST_F(EspeakDict, APhonemeEntryIsReadAsPhonemes) {
  // A respelling inside [[ ]] is taken as espeak-ng phoneme names, not letters. The lower-case
  // entry still matches the upper-case word in the text.
  ASSERT_EQ(LoadDict("M\xC3\xBCller\t[[m'Il3]]\n"), ESPEAK_DICT_OK);
  const std::string text = "Ask M\xC3\x9CLLER, please.";
  const Synthesis with = Speak(text, kDictSlot);
  EXPECT_EQ(CutWords(text, AllWords(with)), (std::vector<std::string>{"Ask", "M\xC3\x9CLLER,", "please."}))
      << "matched whatever the case of its letters";
  EXPECT_GT(Rms(with.samples), 100.0);
  // "mIl3" is shorter than the letters of MÜLLER read out.
  EXPECT_LT(EntrySamples(with, 1, 2), EntrySamples(Speak(text), 1, 2));
}

TEST_F(EspeakDict, ABadLineRefusesTheWholeDictionary) {
  const std::string text = "Nguyen came.";
  const int64_t before = static_cast<int64_t>(Speak(text).samples.size());
  struct Case {
    const char* content;
    const char* line;
  };
  // Each content has exactly one faulty line, and that line's number must appear in the message on
  // stderr.
  const Case cases[] = {
      {"nguyen\twin\n# fine\nno tab here\n", "line 3"},
      {"nguyen\twin\n\tword missing\n", "line 2"},
      {"two words\twin\n", "line 1"},
      {"nguyen\t[[unclosed\n", "line 1"},
      {"nguyen\t[[]]\n", "line 1"},
      {"nguyen\twin <tag>\n", "line 1"},
      {"nguyen\t\xC3\n", "line 1"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadDict(c.content), ESPEAK_DICT_ERR_FILE) << c.content;
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
    // The slot is still empty after a refusal, which shows the good lines before the bad one were
    // not kept.
    EXPECT_EQ(TONE_ENTRY(eng_, UNLOAD_UserDict)(kDictSlot), ESPEAK_DICT_ERR_SLOT) << "nothing was loaded";
  }
  // After all the refusals, naming the slot must give about the plain length, so no half-loaded
  // entry changes the word.
  EXPECT_TRUE(Close(static_cast<int64_t>(Speak(text, kDictSlot).samples.size()), before))
      << "the voice speaks as it did";
}

TEST_F(EspeakDict, AConfigurationSetsEspeakParameters) {
  const std::string text = "one, two three";
  const Synthesis plain = Speak(text);
  ASSERT_EQ(LoadConfig("# slower between words\nword_gap = 30\n"), ESPEAK_DICT_OK);
  // With 22050 samples a second, two gaps of three tenths of a second between the three words come
  // to 13230 extra samples. The bound allows a tenth of a second (2205 samples) of slack.
  EXPECT_GT(Speak(text, -1, kConfigSlot).samples.size(), plain.samples.size() + 2 * 22050 * 3 / 10 - 2205);
  EXPECT_TRUE(Close(static_cast<int64_t>(Speak(text).samples.size()), static_cast<int64_t>(plain.samples.size())))
      << "only texts that name the slot";
  // The slot must be emptied before it can take the next configuration.
  ASSERT_EQ(TONE_ENTRY(eng_, UNLOAD_UserConfig)(kConfigSlot), ESPEAK_DICT_OK);
  ASSERT_EQ(LoadConfig("punctuation = all\ncapitals = spell\nintonation = 0\n"), ESPEAK_DICT_OK);
  EXPECT_GT(Speak(text, -1, kConfigSlot).samples.size(), plain.samples.size()) << "the comma is announced";
  ASSERT_EQ(TONE_ENTRY(eng_, UNLOAD_UserConfig)(kConfigSlot), ESPEAK_DICT_OK);
  // The cases are an out-of-range speed, a word_gap above its limit, an unknown punctuation value
  // and a key with no value. Each fails on its only line.
  for (const char* bad : {"speed = 3\n", "word_gap = 101\n", "punctuation = most\n", "capitals\n"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadConfig(bad), ESPEAK_DICT_ERR_FILE) << bad;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1"), std::string::npos);
  }
}

// A text spoken with a configuration leaves espeak-ng announcing capitals
// and punctuation; a later phoneme query is of the text alone.
TEST_F(EspeakDict, AConfigurationDoesNotReachALaterPhonemeQuery) {
  const auto phonemes = [&](const char* text) {
    const auto query = TONE_ENTRY(eng_, TextToPhoneme);
    int length = -1;
    // The first call passes no buffer and only reports the length. The second call fills a buffer
    // one byte longer, for the terminator, and the string is then cut back to the reported length.
    if (query(text, nullptr, &length, -1, -1, -1, -1, -1, 0, 0) != 1) return std::string("(failed)");
    std::string out(static_cast<size_t>(length) + 1, '\0');
    if (query(text, out.data(), &length, 1, -1, -1, -1, -1, 0, 0) != 1) return std::string("(failed)");
    out.resize(static_cast<size_t>(length));
    return out;
  };
  const std::string plain = phonemes("Hello, world");
  ASSERT_EQ(LoadConfig("punctuation = all\ncapitals = spell\n"), ESPEAK_DICT_OK);
  ASSERT_FALSE(Speak("Hello, world", -1, kConfigSlot).samples.empty());
  EXPECT_EQ(phonemes("Hello, world"), plain);
}

}  // namespace
}  // namespace lorvane::test

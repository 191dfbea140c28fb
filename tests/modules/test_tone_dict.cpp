// The tone engine's user dictionaries and configurations: an entry changes
// how long its word sounds and nothing else; a configuration changes the
// gap after every word; content that breaks its format loads nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tone_engine_fixture.h"

namespace lorvane::test {
namespace {

// Sample rate the expected counts assume; the fixture's Load() in SetUp gives this rate when no
// tone.ini sets one.
constexpr int kRate = 22050;
// Each byte of a word's spoken form lasts 220 samples at this rate (10 ms), so swapping a 7-byte
// word for a 4-byte one changes it by (4 - 7) * 220 = -660 samples.
constexpr int kSamplesPerByte = kRate / 100;
// Default silence after each word: 110 samples (5 ms). A configured gap replaces it rather than
// adding to it.
constexpr int kWordGap = kRate / 200;

// Every test starts with the voice loaded and finishes with dictionary and configuration slots 3
// and 4 emptied, so no slot content carries over to the next test.
class ToneUserDict : public ToneEngineTest {
 protected:
  void SetUp() override {
    ToneEngineTest::SetUp();
    // An ASSERT in SetUp stops the test before its body runs if the voice fails to load.
    ASSERT_EQ(Load(), TONE_LOAD_OK);
  }
  void TearDown() override {
    // Unloading an empty slot returns an error code, which is ignored here because most tests fill
    // only one of these slots.
    for (int slot : {3, 4}) {
      TONE_ENTRY(eng_, UNLOAD_UserDict)(slot);
      TONE_ENTRY(eng_, UNLOAD_UserConfig)(slot);
    }
    ToneEngineTest::TearDown();
  }

  int LoadDict(int slot, const std::string& content) {
    // The content goes in as a buffer with an explicit length and a null path. The call returns
    // TONE_DICT_OK or TONE_DICT_ERR_FILE.
    return TONE_ENTRY(eng_, LOAD_UserDict_EXT)(slot, nullptr, content.data(), static_cast<int>(content.size()));
  }
  int LoadConfig(int slot, const std::string& content) {
    return TONE_ENTRY(eng_, LOAD_UserConfig_EXT)(slot, nullptr, content.data(), static_cast<int>(content.size()));
  }

  // Speaks the text on thread 0 with stored prosody (the four -1s) and the given dictionary and
  // configuration slots, where -1 means none. It collects every frame with a new-form sync record
  // and frees that record before returning.
  Synthesis SpeakWith(const std::string& text, int dictIdx, int configIdx) {
    auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
    const auto frame = TONE_ENTRY(eng_, TextToBufferEX_UserConfig);
    // The frame size is FrameBytes(kRate), which is 4410 bytes at 22050 Hz.
    Synthesis result = RunFrames(
        [&](int state, void* buffer, int* size) {
          return frame(0, text.c_str(), buffer, size, state, 0, 0, nullptr, sync, -1, -1, -1, -1, dictIdx, 0,
                       configIdx);
        },
        FrameBytes(kRate), sync);
    TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
    return result;
  }
};

TEST_F(ToneUserDict, AnEntryChangesOnlyItsWordsLength) {
  // The "#" line is a comment, and each entry is a word and its replacement separated by a tab.
  // The expected deltas show that matching ignores case ("Nguyen" matches "nguyen,", "xy" matches
  // "Xy.") and that trailing punctuation stays on the word.
  ASSERT_EQ(LoadDict(3, "# names\nNguyen\twin\nxy\tlonger\n"), TONE_DICT_OK);
  const std::string text = "Mr nguyen, and Xy.";
  // Same text spoken twice: once with no dictionary and once with slot 3.
  const Synthesis plain = SpeakWith(text, -1, -1);
  const Synthesis with = SpeakWith(text, 3, -1);
  const std::vector<ReportedWord> before = AllWords(plain);
  const std::vector<ReportedWord> after = AllWords(with);
  // Both runs must report the same four entries so they can be compared index by index.
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  // "nguyen," sounds as "win," (3 + 1 bytes), "Xy." as "longer." (6 + 1).
  const int expected_delta[] = {0, (4 - 7) * kSamplesPerByte, 0, (7 - 3) * kSamplesPerByte};
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    // Only the byte count changes. The word gap and the sentence pause after "Xy." stay the same,
    // so the difference is pure bytes times 220.
    EXPECT_EQ(after[i].samples - before[i].samples, expected_delta[i]);
    // Offsets still point at the original text, not at the replacement.
    EXPECT_EQ(after[i].wordStart, before[i].wordStart) << "the word is still where the text has it";
    EXPECT_EQ(after[i].wordEnd, before[i].wordEnd);
  }
  // The first word's audio is the same sample for sample.
  EXPECT_TRUE(std::equal(plain.samples.begin(), plain.samples.begin() + before[0].samples, with.samples.begin()));
}

TEST_F(ToneUserDict, AConfigurationSetsTheGapAfterEveryWord) {
  // Spaces around the key, the "=" and the value are accepted, and so are comment lines. 100 ms is
  // kRate / 10 = 2205 samples per gap.
  ASSERT_EQ(LoadConfig(4, "  word_gap_ms = 100 \n# comment\n"), TONE_DICT_OK);
  const Synthesis plain = SpeakWith("one two", -1, -1);
  const Synthesis configured = SpeakWith("one two", -1, 4);
  // Each of the two words gains 2205 - 110 = 2095 samples, 4190 in all.
  EXPECT_EQ(configured.samples.size() - plain.samples.size(), 2u * (kRate / 10 - kWordGap));
  // Slot 3 holds no configuration in this test.
  EXPECT_EQ(SpeakWith("one two", -1, 3).samples.size(), plain.samples.size()) << "an empty slot changes nothing";
}

TEST_F(ToneUserDict, ContentThatBreaksItsFormatLoadsNothing) {
  // In order: a line with no tab, an empty word, an empty replacement, a word containing a space,
  // a replacement containing a tag, and a word one byte longer than TONE_USERDICT_MAX_SOURCE.
  const std::string dictionaries[] = {"word without tab\n", "\tempty word\n",
                                      "word\t\n",           "two words\tx\n",
                                      "a\t<tag>\n",         std::string(TONE_USERDICT_MAX_SOURCE + 1, 'w') + "\tx"};
  for (const std::string& content : dictionaries) {
    // The valid first line shows that one bad line rejects the whole content, not just itself.
    EXPECT_EQ(LoadDict(3, "ok\tfine\n" + content), TONE_DICT_ERR_FILE) << content;
    // An unload that reports an empty slot proves the failed load left nothing behind.
    EXPECT_EQ(TONE_ENTRY(eng_, UNLOAD_UserDict)(3), TONE_DICT_ERR_SLOT) << "nothing was loaded";
  }
  for (const char* content :
       {"word_gap = 5\n", "word_gap_ms = -1\n", "word_gap_ms = 10001\n", "word_gap_ms\n", "word_gap_ms = 5x\n"}) {
    EXPECT_EQ(LoadConfig(4, content), TONE_DICT_ERR_FILE) << content;
  }
  // Checked once after the loop, since no attempt may have filled slot 4.
  EXPECT_EQ(TONE_ENTRY(eng_, UNLOAD_UserConfig)(4), TONE_DICT_ERR_SLOT) << "nothing was loaded";
  EXPECT_EQ(LoadDict(3, "ok\tfine\r\n\n"), TONE_DICT_OK) << "CR LF line ends and empty lines are fine";
}

TEST_F(ToneUserDict, TextInProgressKeepsTheDictionaryItStartedWith) {
  // Each "hi" sounds as "longer", 4 bytes more per word.
  ASSERT_EQ(LoadDict(3, "hi\tlonger\n"), TONE_DICT_OK);
  const std::string text = "hi hi hi hi hi hi hi hi hi hi hi hi";
  // The reference keeps the dictionary loaded for the whole text.
  const Synthesis reference = SpeakWith(text, 3, -1);
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX_UserConfig);
  // The buffer holds one frame of 16-bit samples, FrameBytes / 2 elements.
  std::vector<int16_t> buffer(FrameBytes(kRate) / 2);
  int size = 0;
  size_t total = 0;
  int state = NX_FRAME_STATE_FIRST;
  // The first call uses the FIRST state and every later call uses NEXT. The loop ends on the first
  // result other than NX_FRAME_MORE.
  for (int result = NX_FRAME_MORE; result == NX_FRAME_MORE; state = NX_FRAME_STATE_NEXT) {
    result = frame(0, text.c_str(), buffer.data(), &size, state, 0, 0, nullptr, sync, -1, -1, -1, -1, 3, 0, -1);
    ASSERT_GE(result, 0);
    // size counts bytes, and each sample is two bytes.
    total += static_cast<size_t>(size) / 2;
    if (state == NX_FRAME_STATE_FIRST) {
      // The slot is emptied while the text is still in progress. Later frames must still use the
      // dictionary the text started with, or the total would fall short of the reference.
      ASSERT_EQ(TONE_ENTRY(eng_, UNLOAD_UserDict)(3), TONE_DICT_OK);
    }
  }
  TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
  EXPECT_EQ(total, reference.samples.size());
}

}  // namespace
}  // namespace lorvane::test

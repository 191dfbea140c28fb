// What the plug-in's ten exports cannot show, seen through the SDK exports
// of the same library while the plug-in holds it initialized on the espeak
// voices: the word positions that events report in the caller's own text,
// and two voice handles speaking at once on different voices.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "espeak_fixture.h"

namespace lorvane::e2e {
namespace {

using WordOrder = std::vector<std::string>;

// Each word about as long as when the handle spoke alone: a handle that
// borrowed the other's voice, or took some of its audio, would not be.
void ExpectSameWordLengths(const std::vector<int>& alone, const std::vector<int>& together) {
  ASSERT_EQ(together.size(), alone.size());
  int worst = 0;
  for (size_t i = 0; i < alone.size(); ++i) worst = std::max(worst, std::abs(together[i] - alone[i]));
  EXPECT_LT(worst, kEspeakRate / 25) << "a word's length changed by " << worst << " samples";
}

// Engines report pauses as word entries too (every sample belongs to one
// entry); a pause carries no text of its own, or only the markup that made
// it, such as the structure pause at the end of the text.
WordOrder SpokenWordsAndMarks(const WordOrder& order) {
  WordOrder spoken;
  for (const std::string& item : order) {
    const bool pause = item == "w:" || item.rfind("w:<", 0) == 0;
    if (!pause) spoken.push_back(item);
  }
  return spoken;
}

// Words and marks as a handle reports them, for one SSML text; the offsets
// count the markup, the multi-byte letter and the punctuation of the text
// as the caller wrote it.
TEST_F(EspeakPluginTest, WordEventsCutTheCallersWordsAndMarksFallBetweenThem) {
  const std::string text =
      "<speak>Good morning, <mark name=\"1\"/>caf\xc3\xa9 owners. <mark name=\"2\"/>See you <mark "
      "name=\"3\"/>soon!</speak>";
  const WordOrder expected{"w:Good", "w:morning,", "m:1", "w:caf\xc3\xa9", "w:owners.", "m:2",
                           "w:See",  "w:you",      "m:3", "w:soon!"};
  HeardSpeech heard(text);  // outlives the handle whose events it hears
  SdkVoice english("espeak-en");
  ASSERT_EQ(english.UseDevice(), 0);
  ASSERT_EQ(english.Speak(text, &heard), 0);
  ASSERT_TRUE(heard.WaitForEnd());
  EXPECT_EQ(SpokenWordsAndMarks(heard.order()), expected);
  EXPECT_GT(Rms(DevicePcm()), 500.0);
}

// Two handles, each with its own synthesis thread, on the English and the
// German voice at once: each speaks what it speaks alone, in its own voice.
TEST_F(EspeakPluginTest, TwoHandlesSpeakAtOnceOnDifferentVoices) {
  std::string english_text = "<speak>";
  std::string german_text = "<speak>";
  for (int i = 0; i < 6; ++i) {
    english_text += std::string(kEnglishSentence) + " ";
    german_text += std::string(kGermanSentence) + " ";
  }
  english_text += "</speak>";
  german_text += "</speak>";
  // The listeners outlive the handles whose events they hear.
  HeardSpeech english_alone(english_text), german_alone(german_text);
  HeardSpeech english_both(english_text), german_both(german_text);
  SdkVoice english("espeak-en");
  SdkVoice german("espeak-de");
  constexpr int kBlockBytes = 4410;
  ASSERT_EQ(english.UseBuffers(kBlockBytes), 0);
  ASSERT_EQ(german.UseBuffers(kBlockBytes), 0);

  ASSERT_EQ(english.Speak(english_text, &english_alone), 0);
  ASSERT_TRUE(english_alone.WaitForEnd());
  ASSERT_EQ(german.Speak(german_text, &german_alone), 0);
  ASSERT_TRUE(german_alone.WaitForEnd());

  // Each handle's finished request is detached before its next one.
  ASSERT_EQ(english.Stop(), 0);
  ASSERT_EQ(german.Stop(), 0);
  std::thread other([&] { EXPECT_EQ(german.Speak(german_text, &german_both), 0); });
  EXPECT_EQ(english.Speak(english_text, &english_both), 0);
  other.join();
  ASSERT_TRUE(english_both.WaitForEnd());
  ASSERT_TRUE(german_both.WaitForEnd());

  // Only a run in which both produced audio at the same time says anything.
  const auto [english_first, english_last] = english_both.audio_span();
  const auto [german_first, german_last] = german_both.audio_span();
  ASSERT_TRUE(english_first < german_last && german_first < english_last) << "the two requests did not overlap";

  const double english_s = Seconds(english_alone.audio());
  const double german_s = Seconds(german_alone.audio());
  EXPECT_GT(Rms(english_both.audio()), 500.0);
  EXPECT_GT(Rms(german_both.audio()), 500.0);
  EXPECT_NEAR(Seconds(english_both.audio()), english_s, english_s * 0.05);
  EXPECT_NEAR(Seconds(german_both.audio()), german_s, german_s * 0.05);
  EXPECT_EQ(english_both.order(), english_alone.order());
  EXPECT_EQ(german_both.order(), german_alone.order());
  ExpectSameWordLengths(english_alone.word_samples(), english_both.word_samples());
  ExpectSameWordLengths(german_alone.word_samples(), german_both.word_samples());
}

}  // namespace
}  // namespace lorvane::e2e

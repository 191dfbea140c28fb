// A Bengali voice whose engine takes ISCII (code page 57003): the plug-in
// and the SDK convert the caller's UTF-8 through the text converter and the
// page's charset library, and report marks and words back in the caller's
// own bytes.
#include <string>
#include <vector>

#include "espeak_fixture.h"

namespace lorvane::e2e {
namespace {

// "I sing a song in Bengali." with a mark after the first word: 9 + 21 + 9
// + 15 bytes of UTF-8 words that become 3 + 7 + 3 + 4 bytes of ISCII.
const std::string kBengaliSentence = "<speak>আমি <mark name=\"1\"/>বাংলায় গান গাই।</speak>";

struct Word {
  const char* utf8;
  int isciiBytes;
};

const Word kWords[] = {{"আমি", 3}, {"বাংলায়", 7}, {"গান", 3}, {"গাই।", 4}};

// The tone engine at 22050 Hz: a word of L bytes sounds L * 220 samples.
constexpr int kToneSamplesPerByte = 220;

TEST_F(PluginTest, BengaliSentenceSpeaksWithItsMarkOnTheIsciiVoice) {
  fn_.ChangeVoice("tone-bn");
  EXPECT_EQ(SpeakAndWait(kBengaliSentence), (std::vector<int>{1, -1}));
  // The voice really took the page: its charset library was prepared.
  const std::string log = ReadLogFile();
  EXPECT_EQ(log.find("Codepage init"), std::string::npos) << log;
}

TEST_F(PluginTest, BengaliWordsAndMarkLandOnTheCallersUtf8Bytes) {
  // Declared first, so that it outlives the handle whose events it hears
  // even when the test stops early.
  HeardSpeech heard(kBengaliSentence);
  SdkVoice bengali("tone-bn");
  ASSERT_EQ(bengali.UseDevice(), 0);
  ASSERT_EQ(bengali.Speak(kBengaliSentence, &heard), 0);
  ASSERT_TRUE(heard.WaitForEnd());
  std::vector<std::string> expected;
  for (const Word& word : kWords) {
    expected.push_back(std::string("w:") + word.utf8);
    if (expected.size() == 1) expected.push_back("m:1");
  }
  EXPECT_EQ(heard.order(), expected);
  // Each word sounds as long as its ISCII bytes, not its UTF-8 bytes: the
  // engine got the converted text.
  const std::vector<int> samples = heard.word_samples();
  ASSERT_EQ(samples.size(), std::size(kWords));
  for (std::size_t index = 0; index < samples.size(); ++index) {
    SCOPED_TRACE(kWords[index].utf8);
    EXPECT_GE(samples[index], kWords[index].isciiBytes * kToneSamplesPerByte);
    EXPECT_LT(samples[index], (kWords[index].isciiBytes + 1) * kToneSamplesPerByte);
  }
}

// A request of plain UTF-8 (no SSML) takes the SDK's own conversion to the
// engine's code page; its words come back on the caller's bytes as well.
TEST_F(PluginTest, PlainUtf8RequestOnTheIsciiVoiceMapsWordsBack) {
  const std::string text = "আমি বাংলায় গান গাই।";
  VOICE_INFO* handle = Sdk().CreateHandle();
  ASSERT_NE(handle, nullptr);
  ENGINE_INFO* engine = Sdk().GetEngine("tone-bn", "g22");
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(Sdk().SetEngineHandle(handle, engine), 0);
  ASSERT_EQ(Sdk().SetOutputAudio(handle, NXAPI_AUDIO_FORMAT{1, 16, kEspeakRate, -1}), 0);
  HeardSpeech heard(text);
  Sdk().SetUserData(handle, &heard);
  const auto dispatch = [](VOICE_INFO* voice, int id, EVENT_PARAM* param) {
    auto* listener = static_cast<HeardSpeech*>(Sdk().GetUserData(voice));
    if (listener != nullptr && param != nullptr) listener->OnEvent(id, *param);
  };
  ASSERT_EQ(Sdk().SetEvent(handle, dispatch, AUDIO_EVENT_WORD | AUDIO_EVENT_READY_PLAY), 0);
  ASSERT_EQ(Sdk().Speak(handle, text.c_str(), -1, NXAPI_TEXT_UTF8), 0);
  EXPECT_TRUE(heard.WaitForEnd());
  std::vector<std::string> expected;
  for (const Word& word : kWords) expected.push_back(std::string("w:") + word.utf8);
  EXPECT_EQ(heard.order(), expected);
  Sdk().ReleaseHandle(handle);
}

}  // namespace
}  // namespace lorvane::e2e

// The espeak engine module loaded by path from its staged voice folder:
// loading, information, real speech with word timing, tags, prosody,
// abandoning, and two languages speaking at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "espeak_test_support.h"

namespace lorvane::test {
namespace {

// Loads the English voice with neutral prosody and no first or last pause, so the expected word
// entries match the words of the text.
class EspeakEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, kEnglish.root, ""), ESPEAK_LOAD_OK);
    ASSERT_EQ(TONE_ENTRY(eng_, SetPitchSpeedVolumePause)(100, 100, 100, 0, 0), 0);
    ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(0, 0), 0);
  }
  void TearDown() override { TONE_ENTRY(eng_, UNLOADTTS)(0); }

  // Tests that need German open a second module by its own path next to this one.
  const ToneModule& eng_ = OpenEspeak(kEnglish);
};

TEST_F(EspeakEngine, LoadRefusesBadDataRoots) {
  TempDir root;
  struct Case {
    const char* description;  // content of espeak.ini, null for none
    int expected;
  };
  const Case cases[] = {
      {nullptr, ESPEAK_LOAD_ERR_DESCRIPTION},
      {"speaker=x\n", ESPEAK_LOAD_ERR_DESCRIPTION},
      {"voice=en-us\ncolour=blue\n", ESPEAK_LOAD_ERR_DESCRIPTION},
      {"voice\n", ESPEAK_LOAD_ERR_DESCRIPTION},
      {"voice=no-such-voice-xx\n", ESPEAK_LOAD_ERR_VOICE},
      {"# comment\n\nvoice = en-us \n", ESPEAK_LOAD_OK},
  };
  for (const Case& c : cases) {
    // The espeak.ini file is removed before each case, so one case never reads the file left by
    // the case before it.
    std::filesystem::remove(root.path() / "espeak.ini");
    if (c.description != nullptr) root.Write("espeak.ini", c.description);
    // VerifyTTS checks a data root without loading it, so every case can run against the voice
    // SetUp loaded.
    EXPECT_EQ(TONE_ENTRY(eng_, VerifyTTS)(0, root.str().c_str()), c.expected) << (c.description ? c.description : "none");
  }
  EXPECT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, (root.path() / "missing").c_str(), ""), ESPEAK_LOAD_ERR_DATA_ROOT);
  // A failed load leaves the loaded voice alone.
  EXPECT_EQ(SpeakWith(eng_, "Still here.").results.back(), NX_FRAME_LAST);
}

TEST_F(EspeakEngine, InformationHasThePluginsRanges) {
  const std::vector<std::pair<int, int>> expected = {{10, 22050}, {11, 200}, {12, 100}, {13, 50}, {14, 400},
                                                     {15, 100},   {16, 50},  {17, 500}, {18, 100}, {19, 0},
                                                     {20, 65535}, {21, 0},   {22, 0}};
  for (const auto& [id, value] : expected) {
    int out = -1;
    // Each id from 10 to 22 is read into a single int, with its size passed so the module can
    // check the buffer.
    EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(id, nullptr, &out, sizeof out), 0) << id;
    EXPECT_EQ(out, value) << id;
  }
  char date[16];
  // Id 0 gives a string. The same request with a buffer only the size of an int is refused with
  // ESPEAK_ERR_BUFFER below.
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(0, nullptr, reinterpret_cast<int*>(date), sizeof date), 0);
  EXPECT_EQ(std::string(date), ESPEAK_BUILD_DATE);
  int out = 0;
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(23, nullptr, &out, sizeof out), ESPEAK_ERR_UNSUPPORTED);
  EXPECT_EQ(TONE_ENTRY(eng_, GetTTSInfo)(0, nullptr, &out, sizeof out), ESPEAK_ERR_BUFFER);
  int size = 0;
  // With no text and no buffer the call is a size query: it returns NX_FRAME_MORE and reports the
  // frame buffer size in bytes, two per 16-bit sample.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToBufferEX)(0, nullptr, nullptr, &size, 0, 0, 0, nullptr, nullptr, -1, -1, -1,
                                             -1, 0, 0),
            NX_FRAME_MORE);
  EXPECT_EQ(size, ESPEAK_FRAME_SAMPLES * 2);
}

TEST_F(EspeakEngine, SentenceIsSpeechWithWordsThatCutTheText) {
  const std::string text = "Hello world. This is a test.";
  const Synthesis speech = SpeakWith(eng_, text);
  ASSERT_EQ(speech.results.back(), NX_FRAME_LAST);
  // This gives the milliseconds of audio per character of text. The 28-character text must last
  // between 1.12 s (40 ms each) and 4.2 s (150 ms each).
  const double ms_per_char = speech.samples.size() * 1000.0 / ESPEAK_RATE / text.size();
  EXPECT_GT(ms_per_char, 40.0);
  EXPECT_LT(ms_per_char, 150.0);
  EXPECT_GT(Rms(speech.samples), 300.0);
  const std::vector<ReportedWord> words = AllWords(speech);
  EXPECT_EQ(CutWords(text, words), (std::vector<std::string>{"Hello", "world.", "This", "is", "a", "test."}));
  // The word entries must cover the audio with no gap and no overlap, so their lengths add up to
  // the whole sample count.
  EXPECT_EQ(TotalEntrySamples(words), static_cast<int64_t>(speech.samples.size())) << "every sample in one entry";
  EXPECT_EQ(speech.lastWordNum, 6);
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(text.substr(words[0].sentenceStart, words[0].sentenceEnd - words[0].sentenceStart), "Hello world.");
  EXPECT_EQ(text.substr(words[5].sentenceStart, words[5].sentenceEnd - words[5].sentenceStart), "This is a test.");
  for (const ReportedWord& word : words) {
    ASSERT_FALSE(word.phonemes.empty());
    int64_t phoneme_samples = 0;
    for (const PHONEME_ITEM& item : word.phonemes) phoneme_samples += item.nSamples;
    // Within each word, the phoneme items' sample counts must add up exactly to the word's own
    // samples.
    EXPECT_EQ(phoneme_samples, word.samples);
  }
  EXPECT_EQ(words[0].phonemes[0].nPhoneme, 'h') << "espeak-ng's first phoneme of hello";
}

TEST_F(EspeakEngine, ReadNumbersAndUtf8StayOneWordEach) {
  const ToneModule& ger = OpenEspeak(kGerman);
  ASSERT_EQ(TONE_ENTRY(ger, LOADTTS)(0, 0, kGerman.root, ""), ESPEAK_LOAD_OK);
  // The string is split into two literals so the hex escape ends before the following letter.
  const std::string text = "Gr\xc3\xbc\xc3\x9f" "e an 123 caf\xc3\xa9 Welt.";
  const Synthesis speech = SpeakWith(ger, text);
  // A number is spoken as several words but must stay one entry. Multi-byte UTF-8 letters must not
  // split a word or move its range.
  EXPECT_EQ(CutWords(text, AllWords(speech)),
            (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f" "e", "an", "123", "caf\xc3\xa9", "Welt."}));
  TONE_ENTRY(ger, UNLOADTTS)(0);
}

TEST_F(EspeakEngine, TagsAreSkippedAndPauseTagsAreSilence) {
  const std::string marked = "Hello <nxml_mark name=\"1\"/> world.";
  const Synthesis with_mark = SpeakWith(eng_, marked);
  // The mark tag produces no entry, so only the two real words are reported.
  EXPECT_EQ(CutWords(marked, AllWords(with_mark)), (std::vector<std::string>{"Hello", "world."}));

  const std::string tag = "<nxml_pause time=\"00500\"/>";
  const std::string paused = "Hello " + tag + " world.";
  const Synthesis with_pause = SpeakWith(eng_, paused);
  const std::vector<ReportedWord> words = AllWords(with_pause);
  ASSERT_EQ(words.size(), 3u);
  // The pause gets its own entry, and that entry's range covers the tag text itself.
  EXPECT_EQ(paused.substr(words[1].wordStart, words[1].wordEnd - words[1].wordStart), tag);
  EXPECT_EQ(words[1].samples, ESPEAK_RATE / 2);
  // Entries run back to back, so the silence begins right after the first word's samples.
  const size_t pause_begin = static_cast<size_t>(words[0].samples);
  EXPECT_TRUE(std::all_of(with_pause.samples.begin() + pause_begin,
                          with_pause.samples.begin() + pause_begin + ESPEAK_RATE / 2, [](int16_t s) { return s == 0; }));
  EXPECT_EQ(TotalEntrySamples(words), static_cast<int64_t>(with_pause.samples.size()));
}

TEST_F(EspeakEngine, SpeedAndVolumeChangeTheAudio) {
  const std::string text = "The quick brown fox jumps over the lazy dog.";
  const Synthesis normal = SpeakWith(eng_, text);
  // Prosody values are given as pitch, speed, volume and pause. -1 keeps the stored value.
  const Synthesis fast = SpeakWith(eng_, text, Prosody{-1, 200, -1, -1});
  const Synthesis silent = SpeakWith(eng_, text, Prosody{-1, -1, 0, -1});
  // Speed 200 must leave between 30% and 70% of the normal length.
  EXPECT_LT(fast.samples.size(), normal.samples.size() * 7 / 10);
  EXPECT_GT(fast.samples.size(), normal.samples.size() * 3 / 10);
  EXPECT_FALSE(silent.samples.empty());
  // Volume 0 still gives samples, but every one of them is zero.
  EXPECT_EQ(Rms(silent.samples), 0.0);
  // The stored setting applies when the call passes -1.
  ASSERT_EQ(TONE_ENTRY(eng_, SetPitchSpeedVolumePause)(-1, 200, -1, -1, 0), 0);
  EXPECT_LT(SpeakWith(eng_, text).samples.size(), normal.samples.size() * 7 / 10);
}

TEST_F(EspeakEngine, OutOfRangeProsodyIsRefusedAndChangesNothing) {
  const auto set = TONE_ENTRY(eng_, SetPitchSpeedVolumePause);
  EXPECT_EQ(set(49, -1, -1, -1, 0), ESPEAK_ERR_ARGUMENT);
  EXPECT_EQ(set(-1, 401, -1, -1, 0), ESPEAK_ERR_ARGUMENT);
  // This call includes a valid pitch of 150, yet the stored pitch stays 100 as checked below. A
  // refused call changes none of its values.
  EXPECT_EQ(set(150, 100, 501, -1, 0), ESPEAK_ERR_ARGUMENT);
  int pitch = 0;
  EXPECT_EQ(TONE_ENTRY(eng_, GetPitchSpeedVolumePause)(&pitch, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(pitch, 100);
  std::vector<char> buffer(ESPEAK_FRAME_SAMPLES * 2);
  int size = 0;
  EXPECT_EQ(TONE_ENTRY(eng_, TextToBufferEX)(0, "Hi.", buffer.data(), &size, 0, 0, 0, nullptr, nullptr, 201, -1,
                                             -1, -1, 0, 0),
            ESPEAK_ERR_ARGUMENT);
}

TEST_F(EspeakEngine, AbandonEndsTheTextAndStateOneThenHasNone) {
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  std::vector<char> buffer(ESPEAK_FRAME_SAMPLES * 2);
  int size = 0;
  // State 0 starts the text in slot 3 (the sixth argument) and returns the first full frame.
  ASSERT_EQ(frame(0, "One. Two. Three.", buffer.data(), &size, 0, 3, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            NX_FRAME_MORE);
  EXPECT_EQ(size, ESPEAK_FRAME_SAMPLES * 2);
  size = -1;
  // State 2 abandons the slot's text: it needs no text or buffer, ends with NX_FRAME_LAST and
  // reports zero bytes.
  EXPECT_EQ(frame(0, nullptr, nullptr, &size, 2, 3, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0), NX_FRAME_LAST);
  EXPECT_EQ(size, 0);
  // State 1 continues the slot's text. Since nothing is left after the abandon, the call returns
  // ESPEAK_ERR_NO_TEXT.
  EXPECT_EQ(frame(0, "One.", buffer.data(), &size, 1, 3, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            ESPEAK_ERR_NO_TEXT);
}

// A long text keeps being synthesized on one thread while another abandons
// it: the puller's text ends, and the slot is free for a new text.
TEST_F(EspeakEngine, AbandonFromAnotherThreadStopsARunningText) {
  std::string text;
  // The 2000 repeated sentences make a text far too long to finish before the abandon arrives.
  for (int i = 0; i < 2000; ++i) text += "This sentence keeps the engine busy for a while. ";
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  std::atomic<int> frames{0};
  std::atomic<int> last_result{0};
  std::thread puller([&] {
    std::vector<char> buffer(ESPEAK_FRAME_SAMPLES * 2);
    int state = 0;
    for (;;) {
      int size = 0;
      const int result =
          frame(0, text.c_str(), buffer.data(), &size, state, 7, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0);
      ++frames;
      // Only the first call uses state 0. Every later call continues the same text in slot 7.
      state = 1;
      if (result != NX_FRAME_MORE) {
        last_result = result;
        return;
      }
    }
  });
  while (frames.load() < 3) std::this_thread::yield();
  int size = -1;
  // The abandon is sent only after three frames have been pulled, so the text is surely running
  // when it arrives.
  EXPECT_EQ(frame(0, nullptr, nullptr, &size, 2, 7, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0), NX_FRAME_LAST);
  puller.join();
  // Which of the two results the puller sees depends on whether its call was already running when
  // the abandon came in.
  EXPECT_TRUE(last_result == ESPEAK_ERR_NO_TEXT || last_result == NX_FRAME_LAST) << last_result;
  EXPECT_LT(frames.load(), 20000) << "the text was not spoken to its end";
  // Slot 7 must accept and finish a new text after the abandon.
  EXPECT_EQ(SpeakWith(eng_, "Again.", {}, 7).results.back(), NX_FRAME_LAST);
}

// Two languages on two threads at once: each sounds as it does alone.
TEST_F(EspeakEngine, TwoLanguagesAtOnceEachSoundAsAlone) {
  const ToneModule& ger = OpenEspeak(kGerman);
  ASSERT_EQ(TONE_ENTRY(ger, LOADTTS)(0, 0, kGerman.root, ""), ESPEAK_LOAD_OK);
  const std::string english = "Good morning. The weather is fine today, and the birds are singing.";
  const std::string german = "Guten Morgen. Das Wetter ist heute sch\xc3\xb6n, und die V\xc3\xb6gel singen.";
  const Synthesis english_alone = SpeakWith(eng_, english);
  const Synthesis german_alone = SpeakWith(ger, german);
  Synthesis english_together, german_together;
  // Both threads use slot 1, but each in its own module, so the two slots do not share a text.
  std::thread a([&] { english_together = SpeakWith(eng_, english, {}, 1); });
  std::thread b([&] { german_together = SpeakWith(ger, german, {}, 1); });
  a.join();
  b.join();
  // Two lengths are close when they differ by less than 2% of the first one.
  auto close = [](size_t a_size, size_t b_size) {
    return std::abs(static_cast<double>(a_size) - static_cast<double>(b_size)) < 0.02 * static_cast<double>(a_size);
  };
  EXPECT_TRUE(close(english_alone.samples.size(), english_together.samples.size()));
  EXPECT_TRUE(close(german_alone.samples.size(), german_together.samples.size()));
  EXPECT_EQ(CutWords(english, AllWords(english_together)), CutWords(english, AllWords(english_alone)));
  EXPECT_EQ(CutWords(german, AllWords(german_together)), CutWords(german, AllWords(german_alone)));
  EXPECT_GT(Rms(german_together.samples), 300.0);
  TONE_ENTRY(ger, UNLOADTTS)(0);
}

TEST_F(EspeakEngine, LongTextComesInBoundedFrames) {
  std::string text;
  // The words cycle from word0 to word9, so entry 299 is word9 (299 % 10 = 9).
  for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i % 10) + " ";
  const Synthesis speech = SpeakWith(eng_, text);
  ASSERT_EQ(speech.results.back(), NX_FRAME_LAST);
  // Every recorded frame must have a size of at most 64, however long the text is.
  for (size_t i = 0; i < speech.frames.size(); ++i) EXPECT_LE(speech.frames[i].size(), 64u) << i;
  const std::vector<std::string> words = CutWords(text, AllWords(speech));
  ASSERT_EQ(words.size(), 300u);
  EXPECT_EQ(words[299], "word9");
  EXPECT_EQ(TotalEntrySamples(AllWords(speech)), static_cast<int64_t>(speech.samples.size()));
}

TEST_F(EspeakEngine, FirstAndLastPausesFrameTheText) {
  const Synthesis plain = SpeakWith(eng_, "Hello.");
  ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(100, 200), 0);
  const Synthesis padded = SpeakWith(eng_, "Hello.");
  const std::vector<ReportedWord> words = AllWords(padded);
  ASSERT_EQ(words.size(), 3u);
  // The pauses are given in milliseconds. At 22050 samples a second, 100 ms becomes a first entry
  // of 2205 samples and 200 ms a last entry of 4410 samples, for 6615 in all.
  EXPECT_EQ(words[0].samples, ESPEAK_RATE / 10);
  EXPECT_EQ(words[2].samples, ESPEAK_RATE / 5);
  EXPECT_NEAR(static_cast<double>(padded.samples.size()),
              static_cast<double>(plain.samples.size() + ESPEAK_RATE * 3 / 10), 0.02 * plain.samples.size());
}

}  // namespace
}  // namespace lorvane::test

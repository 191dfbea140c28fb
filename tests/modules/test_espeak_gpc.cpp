// The espeak engine's GPC objects: analysis into words with phonemes and
// durations, rendering through espeak-ng's phoneme input, changes of a
// word's phonemes, pitch or speed, and files.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "../support/temp_dir.h"
#include "espeak_gpc.h"
#include "espeak_test_support.h"

namespace lorvane::test {
namespace {

// The tests expect seven words from this text (Hello, world, this, is, a, test, Goodbye): the word
// count is checked against 7 and the file round trip reads words 0 to 6.
constexpr char kText[] = "Hello world, this is a test. Goodbye!";

// espeak-ng varies its voice's pitch a little at random (its flutter), so
// two syntheses of the same input differ by some samples; the same input
// stays within a percent or two of its length and loudness.
::testing::AssertionResult SoundsAlike(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                       double tolerance = 0.03) {
  // Ratio of a's length to b's, with b's size floored at 1 so an empty reference cannot divide by
  // zero. For example, 10300 samples against 10000 gives 1.03, which still passes at the default
  // tolerance of 0.03.
  const double length = static_cast<double>(a.size()) / static_cast<double>(std::max<size_t>(b.size(), 1));
  // The reference RMS is floored at 1.0 so that a silent b gives a finite ratio.
  const double loudness = Rms(a) / std::max(Rms(b), 1.0);
  // Both ratios must be within tolerance. Callers pass 0.01 and expect failure, which shows that a
  // change moved length or loudness by more than 1%.
  if (std::abs(length - 1.0) <= tolerance && std::abs(loudness - 1.0) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "length ratio " << length << ", loudness ratio " << loudness;
}

// eng_ is bound when the fixture is constructed, so SetUp can only check whether it opened. Each
// test loads English in SetUp and unloads it in TearDown.
class EspeakGpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the module failed to open, the test stops here and reports the module's own error text.
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    // Every test starts from a fresh load of the English data root. The return value 0 means the
    // load succeeded.
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, kEnglish.root, ""), 0);
    // The module keeps settings from earlier tests; pauses the module adds
    // around pieces are not part of an object.
    ASSERT_EQ(TONE_ENTRY(eng_, SetPitchSpeedVolumePause)(100, 100, 100, 0, 0), 0);
    // Zero first and last pauses keep silence outside the words, so rendered audio can be compared
    // with word durations.
    ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(0, 0), 0);
    // Comma pauses are zeroed for the same reason.
    ASSERT_EQ(TONE_ENTRY(eng_, SetCommaPause)(0, 0), 0);
  }
  void TearDown() override { TONE_ENTRY(eng_, UNLOADTTS)(0); }

  // Runs the two-call protocol. The first call, with no object, only reports count1 and count2.
  // AllocGPC sizes an object from those counts and the text. The second call fills that object.
  // The caller owns the result and must pass it to FreeGPC.
  void* Analyse(const char* text) {
    const auto analyse = TONE_ENTRY(eng_, TextToGPC_UserConfig);
    int count1 = -1, count2 = -1;
    EXPECT_EQ(analyse(text, nullptr, &count1, &count2, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1), 1);
    void* gpc = TONE_ENTRY(eng_, AllocGPC)(count1, count2, text);
    EXPECT_NE(gpc, nullptr);
    // This is the same call again, now with the object and with 1 where the first call passed -1.
    // The counts from the first call are passed back in.
    EXPECT_EQ(analyse(text, gpc, &count1, &count2, 1, -1, -1, -1, -1, -1, -1, -1, 0, -1), 1);
    return gpc;
  }

  // Pulls the object through GPCToBufferEX one frame at a time. RunFrames supplies each state and
  // buffer; the size is one frame of 16-bit samples counted in bytes.
  std::vector<int16_t> Render(void* gpc) {
    const auto render = TONE_ENTRY(eng_, GPCToBufferEX_UserConfig);
    const Synthesis out = RunFrames(
        [&](int state, void* buffer, int* size) {
          return render(0, gpc, buffer, size, state, -1, -1, nullptr, nullptr, -1, -1, -1, -1, -1, 0, -1);
        },
        ESPEAK_FRAME_SAMPLES * 2);
    // The last result must be NX_FRAME_LAST, so the object played to its end and did not stop on
    // an error.
    EXPECT_EQ(out.results.back(), NX_FRAME_LAST);
    return out.samples;
  }

  struct Word {
    std::string phonemes;
    int ms = -1, pitch = -1;
  };
  // Reads a single word. Only the index, phonemes, ms and pitch pointers are passed, so GetGPC
  // fills nothing else. Any field it leaves alone keeps its -1 or empty default.
  Word WordOf(void* gpc, int index) {
    const char* phonemes = nullptr;
    Word word;
    EXPECT_EQ(TONE_ENTRY(eng_, GetGPC)(gpc, nullptr, nullptr, nullptr, &index, &phonemes, &word.ms, &word.pitch), 0);
    // Building a std::string from a null pointer is undefined, so a word without phonemes keeps an
    // empty string.
    if (phonemes != nullptr) word.phonemes = phonemes;
    return word;
  }

  const ToneModule& eng_ = OpenEspeak(kEnglish);
  // Holds the files that the round-trip test writes.
  TempDir root_;
};

TEST_F(EspeakGpcTest, AnObjectSoundsLikeItsText) {
  void* gpc = Analyse(kText);
  int count1 = 0;
  // Passing only the count1 pointer reads the word count and nothing else.
  ASSERT_EQ(TONE_ENTRY(eng_, GetGPC)(gpc, &count1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(count1, 7);
  int spokenMs = 0;
  for (int i = 0; i < count1; ++i) {
    const Word word = WordOf(gpc, i);
    EXPECT_FALSE(word.phonemes.empty()) << i;
    EXPECT_GT(word.ms, 0) << i;
    // Pitch 100 is the value SetUp sets, so an unchanged object reports it for every word.
    EXPECT_EQ(word.pitch, 100);
    spokenMs += word.ms;
  }
  // Different phonemes for the first two words rule out an object that repeats one word
  // throughout.
  EXPECT_NE(WordOf(gpc, 0).phonemes, WordOf(gpc, 1).phonemes);

  const std::vector<int16_t> rendered = Render(gpc);
  const std::vector<int16_t> spoken = SpeakWith(eng_, kText).samples;
  ASSERT_FALSE(spoken.empty());
  // The same phonemes with the same prosody. The text is spoken sentence by
  // sentence as words, the object in one run of phoneme input, so pauses
  // and stress fall a little differently: this text renders 5% longer and
  // 10% louder (RMS). The bounds are twice that, far below what another
  // text or a missing word would give.
  const double lengthRatio = static_cast<double>(rendered.size()) / static_cast<double>(spoken.size());
  EXPECT_NEAR(lengthRatio, 1.0, 0.1);
  EXPECT_NEAR(Rms(rendered) / Rms(spoken), 1.0, 0.2);
  // The word durations must add up to the spoken audio's length in milliseconds, which is samples
  // × 1000 / ESPEAK_RATE, within 10% of the word total.
  EXPECT_NEAR(static_cast<double>(spokenMs), spoken.size() * 1000.0 / ESPEAK_RATE, 0.1 * spokenMs);
  // Rendering the same object a second time must start from its first word again, not continue
  // from where the last render ended.
  EXPECT_TRUE(SoundsAlike(Render(gpc), rendered)) << "rendering again starts the object again";
  EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(gpc), 0);
}

TEST_F(EspeakGpcTest, ChangesMakeANewObjectWithThatWordChanged) {
  void* gpc = Analyse(kText);
  const std::vector<int16_t> original = Render(gpc);
  // The sentinel -99 makes a call that never writes result fail the check below.
  int result = -99;
  // Index 1 is the second word, "world". It is passed by pointer because ChangeGPC takes a
  // non-const int*.
  int word = 1;
  const int pitch = 200;
  // The replacement argument is a non-const pointer, hence the const_cast. The option chooses
  // whether it is read as a pitch, a speed or phonemes. Pitch 200 is accepted, while 201 is
  // refused further down.
  void* higher =
      TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, const_cast<int*>(&pitch), nullptr, ESPEAK_GPC_CHANGE_PITCH);
  ASSERT_NE(higher, nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(WordOf(higher, 1).pitch, 200);
  // Only the addressed word changes; word 0 keeps the pitch 100 from SetUp.
  EXPECT_EQ(WordOf(higher, 0).pitch, 100);
  // At the tight 0.01 tolerance, the audio must differ from the original by more than 1% in length
  // or loudness.
  EXPECT_FALSE(SoundsAlike(Render(higher), original, 0.01));

  const int speed = 50;
  void* slower =
      TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, const_cast<int*>(&speed), nullptr, ESPEAK_GPC_CHANGE_SPEED);
  ASSERT_NE(slower, nullptr);
  EXPECT_GT(Render(slower).size(), original.size()) << "a slower word takes longer";

  // The phoneme string is a char array because the replacement pointer is non-const. It is read
  // back unchanged below.
  char other[] = "g'Ud";
  void* respelled = TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, other, nullptr, ESPEAK_GPC_CHANGE_PHONEMES);
  ASSERT_NE(respelled, nullptr);
  EXPECT_EQ(WordOf(respelled, 1).phonemes, "g'Ud");
  EXPECT_FALSE(SoundsAlike(Render(respelled), original, 0.01));
  // Each change returns a new object, so the source object still renders as it did before any
  // change.
  EXPECT_TRUE(SoundsAlike(Render(gpc), original)) << "the source object is unchanged";
  // A pitch change leaves the word's phonemes as they were.
  EXPECT_EQ(WordOf(gpc, 1).phonemes, WordOf(higher, 1).phonemes);

  // Each invalid request must return no object and set result to ESPEAK_ERR_ARGUMENT.
  struct Refusal {
    const char* what;
    int word;
    const void* replacement;
    int option;
  };
  // 201 is one above the highest pitch accepted earlier.
  const int tooHigh = 201;
  // espeak-ng reads phoneme input between [[ and ]]. A replacement that holds ]] or a tag is
  // expected to be refused.
  char escape[] = "h@]] <speak>";
  char empty[] = "";
  // Index 7 is one past the last of the seven words.
  for (const Refusal& refusal :
       {Refusal{"word past the end", 7, &pitch, ESPEAK_GPC_CHANGE_PITCH},
        Refusal{"pitch out of range", 0, &tooHigh, ESPEAK_GPC_CHANGE_PITCH},
        Refusal{"brackets in phonemes", 0, escape, ESPEAK_GPC_CHANGE_PHONEMES},
        Refusal{"no phonemes", 0, empty, ESPEAK_GPC_CHANGE_PHONEMES}, Refusal{"unknown option", 0, &pitch, 9}}) {
    // result is reset before each call so the check reads what that call wrote.
    result = 0;
    int index = refusal.word;
    EXPECT_EQ(TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &index, const_cast<void*>(refusal.replacement), nullptr,
                                          refusal.option),
              nullptr)
        << refusal.what;
    EXPECT_EQ(result, ESPEAK_ERR_ARGUMENT) << refusal.what;
  }
  // Every object, the source and each changed copy alike, is freed on its own.
  for (void* object : {gpc, higher, slower, respelled}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(object), 0);
}

TEST_F(EspeakGpcTest, ObjectsTravelThroughFilesAndCopyIndependently) {
  void* gpc = Analyse(kText);
  int result = 0, word = 0;
  const int pitch = 150;
  // Word 0 is raised to pitch 150, so the written file differs from a freshly analysed object.
  void* changed =
      TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, const_cast<int*>(&pitch), nullptr, ESPEAK_GPC_CHANGE_PITCH);
  const std::string path = root_.str() + "/object.gpc";
  ASSERT_EQ(TONE_ENTRY(eng_, WriteGPCToFile)(changed, path.c_str()), 0);
  // The loaded object is new and separate from the object that was written; it is freed on its own
  // at the end.
  void* loaded = TONE_ENTRY(eng_, LoadGPCFromFile)(path.c_str());
  ASSERT_NE(loaded, nullptr);
  const std::vector<int16_t> changedAudio = Render(changed);
  EXPECT_TRUE(SoundsAlike(Render(loaded), changedAudio));
  for (int i = 0; i < 7; ++i) {
    const Word written = WordOf(changed, i);
    const Word read = WordOf(loaded, i);
    // Comparing tuples checks all three fields at once and prints all of them on a mismatch.
    EXPECT_EQ((std::tuple{read.phonemes, read.ms, read.pitch}),
              (std::tuple{written.phonemes, written.ms, written.pitch}));
  }

  void* clone = TONE_ENTRY(eng_, CloneGPC)(gpc);
  // CopyGPC takes the source first: the clone of the pitch-100 object now holds loaded's pitch
  // 150.
  EXPECT_EQ(TONE_ENTRY(eng_, CopyGPC)(loaded, clone), 0);
  EXPECT_EQ(WordOf(clone, 0).pitch, 150);
  EXPECT_TRUE(SoundsAlike(Render(clone), changedAudio));
  // The clone's source object still reports pitch 100.
  EXPECT_EQ(WordOf(gpc, 0).pitch, 100) << "copying into the clone left its source alone";

  // A file of the tone engine, and one of another language, are refused.
  const ToneModule& tone = ToneModule::Open(LORVANE_TONE_ENG_LIB, "ENG");
  // The tone engine is loaded with the temporary folder as its root.
  ASSERT_EQ(TONE_ENTRY(tone, LOADTTS)(0, 0, root_.str().c_str(), ""), 0);
  // An object of the tone engine, written to a file that espeak must then refuse.
  void* toneObject = TONE_ENTRY(tone, AllocGPC)(0, 8, "tone");
  const std::string tonePath = root_.str() + "/tone.gpc";
  ASSERT_EQ(TONE_ENTRY(tone, WriteGPCToFile)(toneObject, tonePath.c_str()), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, LoadGPCFromFile)(tonePath.c_str()), nullptr);
  TONE_ENTRY(tone, FreeGPC)(toneObject);
  TONE_ENTRY(tone, UNLOADTTS)(0);
  const ToneModule& ger = OpenEspeak(kGerman);
  // The English file is refused by a German espeak module as well.
  EXPECT_EQ(TONE_ENTRY(ger, LoadGPCFromFile)(path.c_str()), nullptr);
  for (void* object : {gpc, changed, loaded, clone}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(object), 0);
}

}  // namespace
}  // namespace lorvane::test

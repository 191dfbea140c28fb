// The tone engine's GPC objects: an object renders exactly what its text
// does, a changed word changes only that word's audio, objects travel
// through files, and clones and copies are independent of their source.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {
namespace {

// The sample rate every frame size and duration here is computed for: FrameBytes(22050) is 22050 /
// 10 * 2 = 4410 bytes, which is 2205 16-bit samples per frame.
constexpr int kRate = 22050;
// A sentence with a pause tag, a comma and a second sentence: every kind
// of entry a plan holds.
constexpr char kText[] = "Say it, <nxml_pause time=\"120\"/> then stop. Done!";

// Each test gets the English module loaded into a fresh data root, with a 30 ms first pause and a
// 40 ms last pause around every text. The position sums in the duration test depend on that 30 ms
// lead.
class ToneGpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    // Loading must succeed before any other entry is used. The temporary root also becomes the
    // folder the file tests write into.
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, root_.str().c_str(), ""), 0);
    ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(30, 40), 0);
  }
  void TearDown() override {
    // ToneModule::Open keeps each module loaded for the whole process, so the pauses are set back
    // to zero before unloading. This keeps them from carrying into whatever runs next on the same
    // module.
    TONE_ENTRY(eng_, SetFirstLastPause)(0, 0);
    TONE_ENTRY(eng_, UNLOADTTS)(0);
  }

  // Analyses text into a new object with the two-call protocol.
  void* Analyse(const ToneModule& module, const char* text, int speed = -1) {
    const auto analyse = TONE_ENTRY(module, TextToGPC_UserConfig);
    int count1 = -1, count2 = -1;
    // The first pass gets no object and only counts: count1 becomes the number of entries and
    // count2 the text's byte length. AllocGPC sizes the object from those counts, and the second
    // pass, with state 1, fills it. A speed of -1 takes the engine's setting.
    EXPECT_EQ(analyse(text, nullptr, &count1, &count2, -1, -1, -1, -1, speed, -1, -1, -1, 0, -1), 1);
    void* gpc = TONE_ENTRY(module, AllocGPC)(count1, count2, text);
    EXPECT_NE(gpc, nullptr);
    EXPECT_EQ(analyse(text, gpc, &count1, &count2, 1, -1, -1, -1, speed, -1, -1, -1, 0, -1), 1);
    return gpc;
  }

  // Renders a whole object through the shared frame loop, one FrameBytes(kRate) buffer per call.
  std::vector<int16_t> Render(const ToneModule& module, void* gpc) {
    const auto render = TONE_ENTRY(module, GPCToBufferEX_UserConfig);
    const Synthesis out = RunFrames(
        [&](int state, void* buffer, int* size) {
          return render(0, gpc, buffer, size, state, 7, -1, nullptr, nullptr, -1, -1, -1, -1, -1, 0, -1);
        },
        FrameBytes(kRate));
    // RunFrames also stops on a negative result or after 100000 calls, so checking the final
    // result shows that the object really reached its last frame.
    EXPECT_EQ(out.results.back(), NX_FRAME_LAST);
    return out.samples;
  }

  // The reference audio: the same text spoken directly through TextToBufferEX at the same speed.
  // Every object rendering must match it sample for sample.
  std::vector<int16_t> Speak(const char* text, int speed = -1) {
    const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
    return RunFrames(
               [&](int state, void* buffer, int* size) {
                 return frame(0, text, buffer, size, state, 3, 0, nullptr, nullptr, -1, speed, -1, -1, -1, 0);
               },
               FrameBytes(kRate))
        .samples;
  }

  // One entry as GetGPC reports it. start and end are byte offsets into the text, and samples is
  // the entry's audio length. The -1 defaults survive only if the read fails.
  struct Word {
    int start = -1, end = -1, samples = -1;
  };
  // Only the index and the three word outputs are given. With the index null instead, the same
  // call reads the object's counts and text, as the first test does.
  Word WordOf(void* gpc, int index) {
    Word word;
    EXPECT_EQ(TONE_ENTRY(eng_, GetGPC)(gpc, nullptr, nullptr, nullptr, &index, &word.start, &word.end, &word.samples),
              0);
    return word;
  }

  // Open returns the cached module on later calls, so every test shares one loaded library per
  // path. The German module is only loaded into a root inside the file test.
  const ToneModule& eng_ = ToneModule::Open(LORVANE_TONE_ENG_LIB, "ENG");
  const ToneModule& ger_ = ToneModule::Open(LORVANE_TONE_GER_LIB, "GER");
  TempDir root_;
};

TEST_F(ToneGpcTest, ObjectRendersExactlyItsText) {
  // -1 keeps the engine's speed and 200 changes it, so the object must record the speed it was
  // analysed with.
  for (const int speed : {-1, 200}) {
    void* gpc = Analyse(eng_, kText, speed);
    int count1 = 0, count2 = 0;
    const char* text = nullptr;
    ASSERT_EQ(TONE_ENTRY(eng_, GetGPC)(gpc, &count1, &count2, &text, nullptr, nullptr, nullptr, nullptr), 0);
    // Five words, the pause tag, and the first and last pauses.
    EXPECT_EQ((std::vector<int>{count1, count2}), (std::vector<int>{8, static_cast<int>(sizeof kText) - 1}));
    EXPECT_STREQ(text, kText);
    const std::vector<int16_t> spoken = Speak(kText, speed);
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(Render(eng_, gpc), spoken) << "speed " << speed;
    EXPECT_EQ(Render(eng_, gpc), spoken) << "state 0 starts the object again";
    EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(gpc), 0);
  }
}

// The first object yields one frame, then a whole second object renders, then the first continues
// with state 1. The joined audio must equal the first text spoken alone, so each object keeps its
// own position.
TEST_F(ToneGpcTest, RenderingKeepsItsPlaceInTheObjectAndEndsQuietly) {
  void* first = Analyse(eng_, "one two three four five six seven eight nine ten eleven twelve");
  void* second = Analyse(eng_, "Done!");
  const auto render = TONE_ENTRY(eng_, GPCToBufferEX_UserConfig);
  // Exactly one frame of 2205 samples, with no spare sample as RunFrames has. Twelve words of at
  // least three bytes each run far longer than this, so the first call cannot finish the text.
  std::vector<int16_t> frame(FrameBytes(kRate) / 2);
  int size = 0;
  // Interleaved renderings on the same thread argument do not disturb each other.
  ASSERT_EQ(render(0, first, frame.data(), &size, 0, -1, -1, nullptr, nullptr, -1, -1, -1, -1, -1, 0, -1), 0);
  // size is in bytes, so half as many samples are kept.
  std::vector<int16_t> interleaved(frame.begin(), frame.begin() + size / 2);
  EXPECT_EQ(Render(eng_, second), Speak("Done!"));
  // The loop continues while calls return 0. Any other non-negative result ends it after its
  // samples are appended, and a negative one fails the assertion.
  for (int result = 0; result == 0;) {
    result = render(0, first, frame.data(), &size, 1, -1, -1, nullptr, nullptr, -1, -1, -1, -1, -1, 0, -1);
    ASSERT_GE(result, 0);
    interleaved.insert(interleaved.end(), frame.begin(), frame.begin() + size / 2);
  }
  EXPECT_EQ(interleaved, Speak("one two three four five six seven eight nine ten eleven twelve"));
  // Set to -1 so that a call which leaves size untouched fails the check below.
  size = -1;
  EXPECT_EQ(render(0, first, frame.data(), &size, 1, -1, -1, nullptr, nullptr, -1, -1, -1, -1, -1, 0, -1),
            NX_FRAME_LAST);
  EXPECT_EQ(size, 0) << "an ended object has nothing more";
  for (void* gpc : {first, second}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(gpc), 0);
}

// Four objects render twenty times each, on four threads, through one module. Each thread writes
// only its own slot of rendered, so the test itself needs no locking. The expected audio was
// computed on this thread before any of them started.
TEST_F(ToneGpcTest, ObjectsRenderOnSeveralThreadsAtOnce) {
  const char* texts[] = {"one two three four five six seven eight", "Done!", kText, "a b c d e f g h i j k"};
  std::vector<void*> objects;
  std::vector<std::vector<int16_t>> expected;
  for (const char* text : texts) {
    objects.push_back(Analyse(eng_, text));
    expected.push_back(Speak(text));
  }
  std::vector<std::vector<int16_t>> rendered(objects.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < objects.size(); ++i) {
    // i is captured by value so each thread keeps its own index. Everything else is captured by
    // reference and lives until the joins.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) rendered[i] = Render(eng_, objects[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(rendered[i], expected[i]) << texts[i];
    EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(objects[i]), 0);
  }
}

TEST_F(ToneGpcTest, ChangingAWordsDurationChangesOnlyThatWord) {
  void* gpc = Analyse(eng_, kText);
  const Word before = WordOf(gpc, 2);  // "then"
  EXPECT_EQ((std::vector<int>{before.start, before.end, before.samples}),
            (std::vector<int>{33, 37, ToneSamples(4, kRate)}));
  int result = -99;
  int word = 2;
  int ms = 500;
  // ChangeGPC returns a new object and reports its status through result. The word index and
  // duration are passed by pointer, and the last argument is an option that only accepts 0.
  void* changed = TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, &ms, nullptr, 0);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(result, 0);
  // MsSamples(500, 22050) is 500 * 22050 / 1000 = 11025 samples.
  EXPECT_EQ(WordOf(changed, 2).samples, MsSamples(500, kRate));
  EXPECT_EQ(WordOf(gpc, 2).samples, before.samples) << "the source object stays as it was";

  const std::vector<int16_t> original = Render(eng_, gpc);
  const std::vector<int16_t> longer = Render(eng_, changed);
  // grown is 11025 - 880 = 10145 extra samples.
  const int grown = MsSamples(500, kRate) - before.samples;
  ASSERT_EQ(longer.size(), original.size() + grown);
  // Where "then" starts: everything before it sounds as it did.
  const size_t start = MsSamples(30, kRate) + 2 * (ToneSamples(3, kRate) + GapSamples(kRate)) + MsSamples(120, kRate);
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + start, longer.begin()));
  // Where the word's tone ended, the longer one still sounds.
  EXPECT_EQ(original[start + before.samples], 0);
  EXPECT_NE(longer[start + before.samples], 0);
  // The stretched word is one continuous square wave from its first sample. At 22050 Hz and 440
  // Hz, samples 0 to 25 are +8000 and sample 26 turns negative.
  for (int n = 0; n < MsSamples(500, kRate); ++n) ASSERT_EQ(longer[start + n], ToneSample(n, kRate)) << n;
  // After it, the rest of the text sounds as it did, only later.
  const size_t after = start + before.samples;
  // The tail of the original, from the end of the old word on, reappears in the longer audio
  // shifted by exactly grown samples.
  EXPECT_TRUE(std::equal(original.begin() + after, original.end(), longer.begin() + after + grown));

  struct Refusal {
    const char* what;
    int word, ms, option;
  };
  // Index 2 named "then" even though the pause tag precedes it, so indexes count only the five
  // words, and 5 is one past the last. Each refusal must return null and set TONE_ERR_ARGUMENT.
  for (const Refusal& refusal :
       {Refusal{"word past the end", 5, 100, 0}, Refusal{"negative word", -1, 100, 0},
        Refusal{"negative length", 0, -1, 0}, Refusal{"too long", 0, 60001, 0}, Refusal{"unknown option", 0, 100, 1}}) {
    // Reset each time so a code left by the previous case cannot satisfy the check.
    result = 0;
    // Copies, because ChangeGPC takes the index and length through pointers.
    int index = refusal.word, length = refusal.ms;
    EXPECT_EQ(TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &index, &length, nullptr, refusal.option), nullptr)
        << refusal.what;
    EXPECT_EQ(result, TONE_ERR_ARGUMENT) << refusal.what;
  }
  for (void* object : {gpc, changed}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(object), 0);
}

TEST_F(ToneGpcTest, WrittenObjectsLoadBackAndRenderTheSame) {
  void* gpc = Analyse(eng_, kText);
  int word = 0, ms = 250;
  int result = -1;
  // The changed first word lasts MsSamples(250, 22050) = 5512 samples, which the loaded object
  // must keep.
  void* changed = TONE_ENTRY(eng_, ChangeGPC)(&result, gpc, &word, &ms, nullptr, 0);
  const std::string path = root_.str() + "/object.gpc";
  ASSERT_EQ(TONE_ENTRY(eng_, WriteGPCToFile)(changed, path.c_str()), 0);
  void* loaded = TONE_ENTRY(eng_, LoadGPCFromFile)(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Render(eng_, loaded), Render(eng_, changed));
  EXPECT_EQ(WordOf(loaded, 0).samples, MsSamples(250, kRate));

  // The German module of the same engine refuses the English file.
  ASSERT_EQ(TONE_ENTRY(ger_, LOADTTS)(0, 0, root_.str().c_str(), ""), 0);
  EXPECT_EQ(TONE_ENTRY(ger_, LoadGPCFromFile)(path.c_str()), nullptr);
  TONE_ENTRY(ger_, UNLOADTTS)(0);
  EXPECT_EQ(TONE_ENTRY(eng_, LoadGPCFromFile)((root_.str() + "/missing.gpc").c_str()), nullptr);
  // Writing does not create the missing folder; the call reports TONE_ERR_FILE instead.
  EXPECT_EQ(TONE_ENTRY(eng_, WriteGPCToFile)(gpc, (root_.str() + "/no/such/folder.gpc").c_str()), TONE_ERR_FILE);
  for (void* object : {gpc, changed, loaded}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(object), 0);
}

TEST_F(ToneGpcTest, ClonesAndCopiesAreIndependent) {
  void* speech = Analyse(eng_, kText);
  void* done = Analyse(eng_, "Done!");
  // A clone must render the same audio as its source while being a separate object.
  void* clone = TONE_ENTRY(eng_, CloneGPC)(speech);
  ASSERT_NE(clone, nullptr);
  const std::vector<int16_t> speechAudio = Render(eng_, speech);
  EXPECT_EQ(Render(eng_, clone), speechAudio);

  // Copying into the clone changes the clone alone.
  EXPECT_EQ(TONE_ENTRY(eng_, CopyGPC)(done, clone), 0);
  EXPECT_EQ(Render(eng_, clone), Render(eng_, done));
  EXPECT_EQ(Render(eng_, speech), speechAudio);
  // A freed source leaves its copies whole.
  EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(done), 0);
  // With "Done!" freed, the only reference left is the text spoken directly.
  EXPECT_EQ(Render(eng_, clone), Speak("Done!"));
  // An object without the room refuses a larger one and stays as it was.
  void* small = TONE_ENTRY(eng_, AllocGPC)(1, 4, nullptr);
  EXPECT_EQ(TONE_ENTRY(eng_, CopyGPC)(speech, small), TONE_ERR_BUFFER);
  // "too long" has 8 bytes, more than the 3 allowed, so no object is made.
  EXPECT_EQ(TONE_ENTRY(eng_, AllocGPC)(0, 3, "too long"), nullptr);
  for (void* object : {speech, clone, small}) EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(object), 0);
  // A zeroed array that AllocGPC never made must be refused with TONE_ERR_ARGUMENT rather than
  // freed.
  int notAnObject[32] = {};
  EXPECT_EQ(TONE_ENTRY(eng_, FreeGPC)(notAnObject), TONE_ERR_ARGUMENT);
}

}  // namespace
}  // namespace lorvane::test

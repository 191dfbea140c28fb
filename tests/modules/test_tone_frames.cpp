// The tone engine's frame protocol: frames, audio and word timing, pause
// tags, prosody, both sync forms and several threads at once.
#include <thread>

#include "lorvane_test_paths.h"
#include "tone_engine_fixture.h"

namespace lorvane::test {
namespace {

// ---------------------------------------------------------------------------
// Frames, audio and word timing

TEST_F(ToneEngineTest, KnownTextGivesExactFramesSamplesAndTiming) {
  ASSERT_EQ(Load(), 0);
  // Default prosody on thread 0 at 22050 Hz.
  const Synthesis spoken = Speak("Hello world.");
  // Hello: 5 * 220 + 110; world.: 6 * 220 + 110 + 1102.
  const int hello = 1210;
  // The 1102 here is the sentence pause after the final ".", 50 ms cut from 1102.5 samples.
  const int world = 2532;
  // 1210 + 2532 = 3742 samples. The first frame takes 2205 of them, and the last carries the
  // remaining 1537 as 3074 bytes.
  ASSERT_EQ(spoken.results, (std::vector<int>{NX_FRAME_MORE, NX_FRAME_LAST}));
  EXPECT_EQ(spoken.frameBytes, (std::vector<int>{4410, (hello + world - 2205) * 2}));

  // Tone sounds only while letters play: 5 * 220 = 1100 samples for Hello and 6 * 220 = 1320 for
  // "world.", where the full stop also sounds. Gaps and pauses are zero. Each word restarts the
  // wave at phase 0, hence n - hello.
  for (int n = 0; n < hello + world; ++n) {
    const bool inHello = n < 1100;
    const bool inWorld = n >= hello && n < hello + 1320;
    const int16_t expected = inHello ? ToneSample(n, 22050) : inWorld ? ToneSample(n - hello, 22050) : 0;
    ASSERT_EQ(spoken.samples[n], expected) << "sample " << n;
  }
  // At pitch 100 the wave holds +8000 for 26 samples and then flips, as the pitch table in
  // PitchSetsTheFrequency shows.
  EXPECT_EQ(spoken.samples[25], 8000);
  EXPECT_EQ(spoken.samples[26], -8000);

  ASSERT_EQ(spoken.frames.size(), 2u);
  // Hello's last sample, 1209, lies inside the first frame's 2205 samples, so that frame reports
  // it.
  ASSERT_EQ(spoken.frames[0].size(), 1u) << "Hello ends in the first frame";
  ASSERT_EQ(spoken.frames[1].size(), 1u);
  EXPECT_EQ(spoken.lastWordNum, 2);
  const ReportedWord& first = spoken.frames[0][0];
  // An entry's samples include its gap and any pause. wordEnd is the offset just past the word,
  // and the sentence spans the whole 12-byte text.
  EXPECT_EQ((std::vector<int>{first.samples, first.wordStart, first.wordEnd, first.sentenceStart, first.sentenceEnd}),
            (std::vector<int>{hello, 0, 5, 0, 12}));
  const ReportedWord& second = spoken.frames[1][0];
  EXPECT_EQ((std::vector<int>{second.samples, second.wordStart, second.wordEnd, second.sentenceStart,
                              second.sentenceEnd}),
            (std::vector<int>{world, 6, 12, 0, 12}));

  // The word's 1210 samples are split evenly over its five letters, 242 each.
  ASSERT_EQ(first.phonemes.size(), 5u);
  const char* letters = "Hello";
  for (int i = 0; i < 5; ++i) {
    const unsigned char byte = static_cast<unsigned char>(letters[i]);
    EXPECT_EQ(first.phonemes[i].nSamples, 242);
    // Each phoneme carries its letter byte, its SAMPA value as that byte in upper case, and its
    // viseme as byte % 16.
    EXPECT_EQ(first.phonemes[i].nPhoneme, byte);
    EXPECT_EQ(first.phonemes[i].nSampa, std::toupper(byte));
    EXPECT_EQ(first.phonemes[i].nViseme, byte % 16);
  }
  ASSERT_EQ(second.phonemes.size(), 6u);
  EXPECT_EQ(second.phonemes[5].nPhoneme, '.');
  // The last phoneme takes whatever the even split leaves; 2532 / 6 = 422 divides exactly here.
  EXPECT_EQ(second.phonemes[5].nSamples, world - 5 * (world / 6));
}

TEST_F(ToneEngineTest, EveryFrameReportsTheWordsWhoseLastSampleItDelivers) {
  ASSERT_EQ(Load(), 0);
  const Synthesis spoken = Speak("a bb ccc dddd eeeee. ffffff gg");
  // delivered counts the samples of all earlier frames.
  int64_t delivered = 0;
  int64_t wordEnds = 0;
  for (size_t f = 0; f < spoken.frames.size(); ++f) {
    const int64_t frameEnd = delivered + spoken.frameBytes[f] / 2;
    for (const ReportedWord& word : spoken.frames[f]) {
      wordEnds += word.samples;
      // The running end of the reported words must fall within the frame that reports them.
      EXPECT_GT(wordEnds, delivered) << "frame " << f;
      EXPECT_LE(wordEnds, frameEnd) << "frame " << f;
    }
    delivered = frameEnd;
  }
  EXPECT_EQ(wordEnds, static_cast<int64_t>(spoken.samples.size())) << "every sample has an entry";
  // Seven words, with the sentence split after "eeeee.".
  EXPECT_EQ(AllWords(spoken).size(), 7u);
}

TEST_F(ToneEngineTest, SentencesPausesAndFirstLastPausesShapeTheEntries) {
  ASSERT_EQ(Load(), 0);
  // Stores a 10 ms comma pause, a 50 ms pause before the text and a 30 ms pause after it.
  ASSERT_EQ(TONE_ENTRY(eng_, SetCommaPause)(10, 0), 0);
  ASSERT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(50, 30), 0);
  Prosody prosody;
  // The call's pause of 20 ms is added after the sentence end, on top of the 1102-sample full-stop
  // pause.
  prosody.pause = 20;
  // The mark tag yields no entry and no sound but keeps its bytes, so "Three" sits at offsets 31
  // to 36 of the raw text.
  const Synthesis spoken = Speak("One, two. <nxml_mark name=\"m\"/>Three", prosody);
  struct Expected {
    int samples, wordStart, wordEnd, sentenceStart, sentenceEnd;
  };
  // The first and last pauses are zero-width entries at offsets 0 and 36. "Three" is its own
  // sentence with no closing punctuation, so it gets only its gap.
  const Expected kEntries[] = {
      {MsSamples(50, 22050), 0, 0, 0, 9},                                             // first pause
      {880 + 110 + MsSamples(10, 22050), 0, 4, 0, 9},                                 // "One," + comma pause
      {880 + 110 + 1102 + MsSamples(20, 22050), 5, 9, 0, 9},                          // "two." + sentence pause
      {1100 + 110, 31, 36, 31, 36},                                                   // "Three", after the mark
      {MsSamples(30, 22050), 36, 36, 31, 36},                                         // last pause
  };
  const std::vector<ReportedWord> words = AllWords(spoken);
  ASSERT_EQ(words.size(), std::size(kEntries));
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ((std::vector<int>{words[i].samples, words[i].wordStart, words[i].wordEnd, words[i].sentenceStart,
                                words[i].sentenceEnd}),
              (std::vector<int>{kEntries[i].samples, kEntries[i].wordStart, kEntries[i].wordEnd,
                                kEntries[i].sentenceStart, kEntries[i].sentenceEnd}))
        << "entry " << i;
  }
}

TEST_F(ToneEngineTest, PauseTagsAreSilentEntries) {
  ASSERT_EQ(Load(), 0);
  struct Case {
    const char* text;
    // Samples in the pause entry.
    int pauseSamples;  // 0: no pause entry
    // Offset just past the tag.
    int pauseEnd;
  };
  // Accepted forms include leading zeros, single quotes, an upper-case tag name and spaces around
  // "="; 100 ms gives 2205 samples. A zero time, a missing attribute or a misspelled tag name
  // gives no entry, yet the tag is still not spoken. An oversized time is capped at
  // TONE_MAX_PAUSE_TAG_MS.
  const Case kCases[] = {
      {"<nxml_pause time=\"00100\"/>Hi", 2205, 26},
      {"<NXML_PAUSE time='7'/>Hi", MsSamples(7, 22050), 22},
      {"<nxml_pause  time = 20 />Hi", MsSamples(20, 22050), 25},
      {"<nxml_pause time=\"00000\"/>Hi", 0, 0},
      {"<nxml_pause time=\"9999999\"/>Hi", MsSamples(TONE_MAX_PAUSE_TAG_MS, 22050), 28},
      {"<nxml_pause/>Hi", 0, 0},
      {"<nxml_pauses time=\"100\"/>Hi", 0, 0},
  };
  for (const Case& c : kCases) {
    const std::string text = c.text;
    const Synthesis spoken = Speak(text);
    const std::vector<ReportedWord> words = AllWords(spoken);
    // "Hi" is always the last two bytes.
    const size_t hi = text.size() - 2;
    ASSERT_EQ(words.size(), c.pauseSamples > 0 ? 2u : 1u) << c.text;
    if (c.pauseSamples > 0) {
      // The pause entry spans the tag from offset 0 and belongs to the sentence that starts at Hi.
      EXPECT_EQ((std::vector<int>{words[0].samples, words[0].wordStart, words[0].wordEnd, words[0].sentenceStart}),
                (std::vector<int>{c.pauseSamples, 0, c.pauseEnd, static_cast<int>(hi)}))
          << c.text;
      ASSERT_EQ(words[0].phonemes.size(), 1u);
      // A pause reports one phoneme whose code is 0.
      EXPECT_EQ(words[0].phonemes[0].nPhoneme, 0);
      const auto silent = std::all_of(spoken.samples.begin(), spoken.samples.begin() + c.pauseSamples,
                                      [](int16_t s) { return s == 0; });
      EXPECT_TRUE(silent) << c.text;
    }
    EXPECT_EQ(words.back().wordStart, static_cast<int>(hi)) << c.text;
    // Hi's two bytes, 440 samples, plus its 110-sample gap, after any pause.
    EXPECT_EQ(spoken.samples.size(), static_cast<size_t>(c.pauseSamples + 440 + 110)) << c.text;
  }
}

TEST_F(ToneEngineTest, LastFrameResultEvenWhenTheTextFillsWholeFrames) {
  ASSERT_EQ(Load(), 0);
  // 200 ms is 4410 samples, exactly two frames. The second call already returns LAST instead of
  // leaving an empty third call.
  const Synthesis exact = Speak("<nxml_pause time=\"00200\"/>");
  EXPECT_EQ(exact.results, (std::vector<int>{NX_FRAME_MORE, NX_FRAME_LAST}));
  EXPECT_EQ(exact.frameBytes, (std::vector<int>{4410, 4410}));

  // In order: empty text, whitespace only, tags only, and an unclosed tag that swallows the rest.
  // None has anything to say, so the first call is the last one and delivers 0 bytes and no
  // entries.
  for (const char* nothing : {"", "   \n\t", "<nxml_mark name=\"x\"/> <b>", "<unclosed tag Hello"}) {
    const Synthesis silent = Speak(nothing);
    EXPECT_EQ(silent.results, (std::vector<int>{NX_FRAME_LAST})) << nothing;
    EXPECT_EQ(silent.frameBytes, (std::vector<int>{0})) << nothing;
    EXPECT_TRUE(silent.frames.at(0).empty()) << nothing;
  }
}

TEST_F(ToneEngineTest, AFrameEndsAfterItsSixtyFourthEntry) {
  ASSERT_EQ(Load(), 0);
  std::string text;
  // 1 ms is 22.05 samples, cut to 22.
  for (int i = 0; i < 100; ++i) text += "<nxml_pause time=\"1\"/>";  // 22 samples each
  const Synthesis spoken = Speak(text);
  EXPECT_EQ(spoken.results, (std::vector<int>{NX_FRAME_MORE, NX_FRAME_LAST}));
  // The first frame stops at 64 entries (2816 bytes), well short of the 4410-byte frame size. The
  // other 36 entries follow in the last frame.
  EXPECT_EQ(spoken.frameBytes, (std::vector<int>{64 * 22 * 2, 36 * 22 * 2}));
  EXPECT_EQ(spoken.frames.at(0).size(), 64u);
}

TEST_F(ToneEngineTest, RingWrapsAfterItsMaximumWordCount) {
  ASSERT_EQ(Load(), 0);
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
  ASSERT_NE(sync, nullptr);
  int maxWords = 0;
  // Reads the int at byte offset 8 of the sync record. This relies on the record's layout, not on
  // a named field.
  std::memcpy(&maxWords, reinterpret_cast<const char*>(sync) + 8, sizeof maxWords);
  EXPECT_EQ(maxWords, TONE_SYNC_MAX_WORDS);
  TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);

  std::string text;
  // Each word "wN " is 3 bytes, so word i starts at offset 3 * i. Five words past the maximum
  // force the ring to wrap.
  for (int i = 0; i < TONE_SYNC_MAX_WORDS + 5; ++i) text += "w" + std::to_string(i % 10) + " ";
  const Synthesis spoken = Speak(text);
  const std::vector<ReportedWord> words = AllWords(spoken);
  ASSERT_EQ(words.size(), static_cast<size_t>(TONE_SYNC_MAX_WORDS + 5));
  EXPECT_EQ(spoken.lastWordNum, TONE_SYNC_MAX_WORDS + 5);
  // Offsets stay correct after the wrap.
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i].wordStart, static_cast<int>(3 * i)) << i;
}

TEST_F(ToneEngineTest, AbandonDropsTheRestOfTheText) {
  ASSERT_EQ(Load(), 0);
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  std::vector<int16_t> buffer(2205);
  int size = -1;
  const char* text = "a long text of many words that needs several frames to say";
  // Starts a text on thread 4 and takes its first frame.
  ASSERT_EQ(frame(0, text, buffer.data(), &size, 0, 4, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0), NX_FRAME_MORE);
  // Abandoning needs no buffer, returns LAST with size 0 and discards the rest of the text.
  EXPECT_EQ(frame(0, text, nullptr, &size, NX_FRAME_STATE_ABANDON, 4, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            NX_FRAME_LAST);
  EXPECT_EQ(size, 0);
  // Once the text is abandoned, a NEXT call on thread 4 finds no text.
  EXPECT_EQ(frame(0, text, buffer.data(), &size, 1, 4, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0), TONE_ERR_NO_TEXT);
  // Abandoning when nothing is in progress still returns LAST, even with a null text.
  EXPECT_EQ(frame(0, nullptr, nullptr, &size, NX_FRAME_STATE_ABANDON, 4, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0),
            NX_FRAME_LAST)
      << "nothing in progress";
}

TEST_F(ToneEngineTest, BadFrameCallsAreRefused) {
  ASSERT_EQ(Load(), 0);
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  std::vector<int16_t> buffer(2205);
  int size = 0;
  // One byte over TONE_MAX_TEXT_BYTES.
  const std::string tooLong(TONE_MAX_TEXT_BYTES + 1, 'a');
  struct Case {
    const char* what;
    const char* text;
    void* buffer;
    int* size;
    int state, thread, pitch, speed, volume, pause, expected;
  };
  // Threads -1 to 1023 are accepted. Each case puts one value just outside its bound. "state 1
  // first" asks for a next frame on a thread with no text started.
  const Case kCases[] = {
      {"thread above 1023", "a", buffer.data(), &size, 0, 1024, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"thread below -1", "a", buffer.data(), &size, 0, -2, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"state 3", "a", buffer.data(), &size, 3, 0, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"null size", "a", buffer.data(), nullptr, 0, 0, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"null buffer", "a", nullptr, &size, 0, 0, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"null text", nullptr, buffer.data(), &size, 0, 0, -1, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"pitch 49", "a", buffer.data(), &size, 0, 0, 49, -1, -1, -1, TONE_ERR_ARGUMENT},
      {"speed 401", "a", buffer.data(), &size, 0, 0, -1, 401, -1, -1, TONE_ERR_ARGUMENT},
      {"volume 501", "a", buffer.data(), &size, 0, 0, -1, -1, 501, -1, TONE_ERR_ARGUMENT},
      {"pause 65536", "a", buffer.data(), &size, 0, 0, -1, -1, -1, 65536, TONE_ERR_ARGUMENT},
      {"state 1 first", "a", buffer.data(), &size, 1, 9, -1, -1, -1, -1, TONE_ERR_NO_TEXT},
      {"text too long", tooLong.c_str(), buffer.data(), &size, 0, 0, -1, -1, -1, -1, TONE_ERR_TOO_LONG},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(frame(0, c.text, c.buffer, c.size, c.state, c.thread, 0, nullptr, nullptr, c.pitch, c.speed, c.volume,
                    c.pause, 0, 0),
              c.expected)
        << c.what;
  }
}

// ---------------------------------------------------------------------------
// Prosody

TEST_F(ToneEngineTest, SpeedScalesEveryDuration) {
  ASSERT_EQ(Load(), 0);
  // Speed is applied as a factor on every tone, gap and pause duration.
  for (int speed : {50, 100, 150, 400}) {
    Prosody prosody;
    prosody.speed = speed;
    const Synthesis spoken = Speak("ab cde.", prosody);
    const std::vector<ReportedWord> words = AllWords(spoken);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].samples, ToneSamples(2, 22050, speed) + GapSamples(22050, speed)) << speed;
    EXPECT_EQ(words[1].samples,
              ToneSamples(4, 22050, speed) + GapSamples(22050, speed) + SentenceSamples(22050, speed))
        << speed;
    // The gap begins with the first sample after the tone.
    EXPECT_EQ(spoken.samples[ToneSamples(2, 22050, speed)], 0) << "the gap starts after the tone";
  }
}

TEST_F(ToneEngineTest, PitchSetsTheFrequencyAndVolumeTheAmplitude) {
  ASSERT_EQ(Load(), 0);
  struct Case {
    int pitch, volume;
    int16_t amplitude;
    int firstNegative;  // first sample of the second half period
  };
  // Amplitude grows with volume: 100 gives 8000 and 250 gives 20000. At 500 it would be 40000, so
  // it is clamped to 32767, and 0 is silent. The half period shrinks as pitch rises: 26 samples at
  // 100, 13 at 200, 51 at 50.
  const Case kCases[] = {{100, 100, 8000, 26}, {200, 100, 8000, 13}, {50, 100, 8000, 51},
                         {100, 250, 20000, 26}, {100, 500, 32767, 26}, {100, 0, 0, -1}};
  for (const Case& c : kCases) {
    Prosody prosody;
    prosody.pitch = c.pitch;
    prosody.volume = c.volume;
    const Synthesis spoken = Speak("abcd", prosody);
    // Four bytes of tone (880 samples) plus a 110-sample gap.
    ASSERT_EQ(spoken.samples.size(), 880u + 110u);
    EXPECT_EQ(spoken.samples[0], c.amplitude) << c.pitch << "/" << c.volume;
    if (c.firstNegative > 0) {
      EXPECT_EQ(spoken.samples[c.firstNegative - 1], c.amplitude);
      EXPECT_EQ(spoken.samples[c.firstNegative], -c.amplitude) << c.pitch;
    }
    for (int n = 0; n < 880; ++n) ASSERT_EQ(spoken.samples[n], ToneSample(n, 22050, c.pitch, c.volume)) << n;
  }
}

TEST_F(ToneEngineTest, StoredSettingsApplyWhereTheCallPassesMinusOne) {
  ASSERT_EQ(Load(), 0);
  const auto set = TONE_ENTRY(eng_, SetPitchSpeedVolumePause);
  const auto get = TONE_ENTRY(eng_, GetPitchSpeedVolumePause);
  // The -1 values keep the stored pitch, volume and pause, so only speed is set to 200.
  ASSERT_EQ(set(-1, 200, -1, -1, 0), 0);
  // The refused calls change nothing, as the read-back below shows speed still at 200.
  EXPECT_EQ(set(49, 100, 100, 0, 0), TONE_ERR_ARGUMENT) << "one bad value refuses the call";
  EXPECT_EQ(set(100, 100, 100, 65536, 0), TONE_ERR_ARGUMENT);
  int pitch = 0, speed = 0, volume = 0, pause = 0;
  // The getter returns 1, and only the non-null pointers are written.
  EXPECT_EQ(get(&pitch, &speed, &volume, &pause, 0), 1);
  EXPECT_EQ((std::vector<int>{pitch, speed, volume, pause}), (std::vector<int>{100, 200, 100, 0}));
  speed = 0;
  EXPECT_EQ(get(nullptr, &speed, nullptr, nullptr, 0), 1);
  EXPECT_EQ(speed, 200);

  // A Speak call with no speed of its own uses the stored 200.
  EXPECT_EQ(Speak("ab").samples.size(), static_cast<size_t>(ToneSamples(2, 22050, 200) + GapSamples(22050, 200)));
  Prosody own;
  own.speed = 100;
  // At speed 100, "ab" is 2 * 220 + 110 = 550 samples.
  EXPECT_EQ(Speak("ab", own).samples.size(), 550u) << "a value in the call wins";

  int comma = -1;
  // 70000 is above the pause bound, so the call is refused.
  EXPECT_EQ(TONE_ENTRY(eng_, SetCommaPause)(70000, 0), TONE_ERR_ARGUMENT);
  EXPECT_EQ(TONE_ENTRY(eng_, SetCommaPause)(15, 0), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, GetCommaPause)(&comma, 0), 1);
  EXPECT_EQ(comma, 15);
  int first = -1, last = -1;
  EXPECT_EQ(TONE_ENTRY(eng_, SetFirstLastPause)(-1, 40), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, GetFirstLastPause)(&first, &last), 1);
  // After the -1, first reads 0, and last holds the 40 just set.
  EXPECT_EQ((std::pair<int, int>{first, last}), (std::pair<int, int>{0, 40}));
}

// ---------------------------------------------------------------------------
// Sync forms and threads

TEST(ToneSyncForms, AnOldVersionFillsTheOldFormAndLeavesTheNewAlone) {
  // The KOR build fills only the old sync form.
  const ToneModule& kor = ToneModule::Open(LORVANE_TONE_KOR_LIB, "KOR");
  ASSERT_TRUE(kor.IsOpen());
  TempDir root;
  // An empty temporary directory as the data root: the load succeeds without tone.ini.
  ASSERT_EQ(TONE_ENTRY(kor, LOADTTS)(0, 0, root.str().c_str(), ""), 0);
  // A new-form record is passed as well, to show this build leaves it untouched.
  auto* untouched = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(kor, AllocSyncInfo_New)());
  NX_SYNC_INFO_OLD old;
  const auto frame = TONE_ENTRY(kor, TextToBufferEX);
  const Synthesis spoken = RunFrames(
      [&](int state, void* buffer, int* size) {
        return frame(0, "Hello world.", buffer, size, state, 0, 0, &old, untouched, -1, -1, -1, -1, 0, 0);
      },
      4410, nullptr, &old);
  ASSERT_EQ(spoken.frames.size(), 2u);
  ASSERT_EQ(spoken.frames[0].size(), 1u);
  ASSERT_EQ(spoken.frames[1].size(), 1u);
  const ReportedWord& world = spoken.frames[1][0];
  // The old form reports the same values the newer builds put in the new form.
  EXPECT_EQ((std::vector<int>{world.samples, world.wordStart, world.wordEnd, world.sentenceStart, world.sentenceEnd}),
            (std::vector<int>{2532, 6, 12, 0, 12}));
  EXPECT_EQ(untouched->nWordNum, 0);
  EXPECT_EQ(untouched->nFirstWord, -1);
  TONE_ENTRY(kor, FreeSyncInfo_New)(untouched);
  TONE_ENTRY(kor, UNLOADTTS)(0);
}

TEST_F(ToneEngineTest, ANewVersionNeverTouchesTheOldForm) {
  ASSERT_EQ(Load(), 0);
  NX_SYNC_INFO_OLD old;
  // The 0x5A pattern shows up any byte the engine writes.
  std::memset(&old, 0x5A, sizeof old);
  const NX_SYNC_INFO_OLD before = old;
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(eng_, AllocSyncInfo_New)());
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  const Synthesis spoken = RunFrames(
      [&](int state, void* buffer, int* size) {
        return frame(0, "Hello world.", buffer, size, state, 0, 0, &old, sync, -1, -1, -1, -1, 0, 0);
      },
      4410, sync);
  EXPECT_EQ(AllWords(spoken).size(), 2u);
  EXPECT_EQ(std::memcmp(&old, &before, sizeof old), 0);
  // Resets the record to no words, nFirstWord -1 and nLastWord -1.
  TONE_ENTRY(eng_, InitSyncInfo_New)(sync);
  EXPECT_EQ((std::vector<int>{sync->nWordNum, sync->nFirstWord, sync->nLastWord}), (std::vector<int>{0, -1, -1}));
  TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
}

TEST_F(ToneEngineTest, ThreadsSynthesizeDifferentTextsAtOnce) {
  ASSERT_EQ(Load(), 0);
  const std::string texts[] = {"first text of thread three.", "a second, longer text for thread seven!",
                               "<nxml_pause time=\"00050\"/>third on minus one?"};
  const int threads[] = {3, 7, -1};
  std::vector<int16_t> alone[3];
  // Reference audio for each text, spoken alone on its own thread id. -1 is a valid thread.
  for (int i = 0; i < 3; ++i) alone[i] = Speak(texts[i], {}, threads[i]).samples;

  std::vector<int16_t> together[3];
  std::vector<std::thread> workers;
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  for (int i = 0; i < 3; ++i) {
    // i is captured by value, and each worker writes only its own together slot.
    workers.emplace_back([&, i] {
      together[i] = RunFrames(
                        [&](int state, void* buffer, int* size) {
                          return frame(0, texts[i].c_str(), buffer, size, state, threads[i], 0, nullptr, nullptr, -1,
                                       -1, -1, -1, 0, 0);
                        },
                        4410)
                        .samples;
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Concurrent texts on different threads must not change each other's audio.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(together[i], alone[i]) << "thread " << threads[i];
}

TEST_F(ToneEngineTest, UnloadDropsTextsInProgress) {
  ASSERT_EQ(Load(), 0);
  const auto frame = TONE_ENTRY(eng_, TextToBufferEX);
  std::vector<int16_t> buffer(2205);
  int size = 0;
  // Leaves a text in progress on thread 2.
  ASSERT_EQ(frame(0, "several words to say here", buffer.data(), &size, 0, 2, 0, nullptr, nullptr, -1, -1, -1, -1, 0,
                  0),
            NX_FRAME_MORE);
  EXPECT_EQ(TONE_ENTRY(eng_, UNLOADTTS)(0), 0);
  // A second unload finds nothing loaded.
  EXPECT_EQ(TONE_ENTRY(eng_, UNLOADTTS)(0), TONE_ERR_NOT_LOADED);
  ASSERT_EQ(Load(), 0);
  // The text started before the unload is gone even after a reload.
  EXPECT_EQ(frame(0, "x", buffer.data(), &size, 1, 2, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0), TONE_ERR_NO_TEXT);
}

TEST_F(ToneEngineTest, ProgressBarVariantReportsTheShareDone) {
  ASSERT_EQ(Load(), 0);
  const auto frame = TONE_ENTRY(eng_, TextToPcmBuffer_ProgressBar);
  std::vector<int16_t> buffer(2205);
  std::vector<int> progress;
  // The loop keeps calling while the call returns 0.
  for (int state = 0, result = 0; result == 0; state = 1) {
    int size = 0;
    int share = -1;
    // share receives the percentage of the text's samples delivered so far.
    result = frame(0, "Hello world.", buffer.data(), &size, state, 0, 0, &share, -1, -1, -1, -1, 0, 0);
    ASSERT_GE(result, 0);
    progress.push_back(share);
  }
  // The first frame delivers 2205 of 3742 samples: 220500 / 3742 = 58 in integer division. The
  // last frame reports 100.
  EXPECT_EQ(progress, (std::vector<int>{2205 * 100 / 3742, 100}));
}

}  // namespace
}  // namespace lorvane::test

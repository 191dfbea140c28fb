// Word timing of a request with the tone voice: positions that cut the
// caller's own words out of its text after code conversion, cumulative end
// samples, pages of history beyond one ring, and the output ratio.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi_sync_queries.h"
#include "request/nxapi_request.h"
#include "sdk_test_fixture.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"
#include "timing/nxsync_history.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

class SyncWords : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ENGINE_INFO* engine = nullptr;
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine));
    ASSERT_TRUE(NewToneHandle(engine, &handle_));
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  }
  void TearDown() override {
    if (handle_ == nullptr) return;
    CloseSynthesize(&g_NXAPIDll, handle_, -1);
    NXAPI_ReleaseHandle(handle_);
  }

  // Synthesizes the whole text but keeps the request open, so its word
  // history can be read.
  void Speak(const std::string& text, int type) {
    ASSERT_EQ(NXAPI_ReadySynthesize(handle_, text.c_str(), -1, type, 3200), 0);
    ASSERT_EQ(InitSynthesize(&g_NXAPIDll, handle_, type), 0);
    int step = 0;
    while (step >= 0) step = Synthesize(nullptr, &g_NXAPIDll, handle_);
    ASSERT_EQ(step, -1);
  }

  // The caller's text cut at every spoken word: entries whose range lies in
  // the caller's text (the pauses around it lie outside or are empty).
  std::vector<std::string> SpokenWords(const std::string& text) const {
    std::vector<std::string> words;
    const SYNC_HISTORY* history = handle_->pSyncHistory;
    for (int i = 0; i < nxsync_history_word_count(history); ++i) {
      const SYNC_ENTRY* word = nxsync_history_word(history, i);
      const bool in_text = word->nWordStart >= 0 && word->nWordEnd > word->nWordStart &&
                           word->nWordEnd <= static_cast<int>(text.size());
      if (in_text) words.push_back(text.substr(word->nWordStart, word->nWordEnd - word->nWordStart));
    }
    return words;
  }

  VOICE_INFO* handle_ = nullptr;
};

TEST_F(SyncWords, Utf8WordsPointIntoTheCallersOwnBytes) {
  const std::string text = "Gr\xc3\xbc\xc3\x9f" "e an caf\xc3\xa9 Welt.";
  Speak(text, NXAPI_TEXT_UTF8);
  EXPECT_EQ(SpokenWords(text),
            (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f" "e", "an", "caf\xc3\xa9", "Welt."}));
}

// A request left open (as a pulled request may be) still owns its word
// history; the sanitized run reports it if the handle's release forgets it.
TEST_F(SyncWords, ReleasingAHandleWithAnOpenRequestFreesItsHistory) {
  Speak("Words kept open.", 0);
  ASSERT_NE(handle_->pSyncHistory, nullptr);
  NXAPI_ReleaseHandle(handle_);
  handle_ = nullptr;
}

TEST_F(SyncWords, CodePageTextNeedsNoMap) {
  const std::string text = "caf\xe9 ok";
  Speak(text, 0);
  EXPECT_EQ(SpokenWords(text), (std::vector<std::string>{"caf\xe9", "ok"}));
}

TEST_F(SyncWords, EndSamplesAddUpAndHistoryRunsOverPages) {
  std::string text;
  for (int i = 0; i < 1200; ++i) text += "w" + std::to_string(i % 10) + " ";
  Speak(text, 0);
  const SYNC_HISTORY* history = handle_->pSyncHistory;
  const int count = nxsync_history_word_count(history);
  ASSERT_GT(count, 1200);
  EXPECT_GE(history->nPageCount, 2);
  int end = 0;
  for (int i = 0; i < count; ++i) {
    const SYNC_ENTRY* word = nxsync_history_word(history, i);
    end += word->nSamples;
    ASSERT_EQ(word->nEndSample, end) << i;
  }
  EXPECT_EQ(static_cast<long>(end), handle_->nSampleCount) << "every sample belongs to one entry";
  const std::vector<std::string> words = SpokenWords(text);
  ASSERT_EQ(words.size(), 1200u);
  EXPECT_EQ(words[1100], "w0");
  EXPECT_EQ(words[1199], "w9");
}

TEST_F(SyncWords, ConvertedOutputScalesSamplesByTheRatio) {
  ASSERT_EQ(NXAPI_SetOutputSampling(handle_, 11025), 0);
  Speak("Hello world.", 0);
  const SYNC_HISTORY* history = handle_->pSyncHistory;
  EXPECT_DOUBLE_EQ(history->dOutputRatio, 0.5);
  const SYNC_ENTRY* first = nxsync_history_word(history, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(nxsync_scale_samples(history, first->nSamples), static_cast<int>(first->nSamples * 0.5 + 0.5));
  EXPECT_EQ(nxsync_scale_samples(history, 1001), 501);
}

// The pauses the SDK appends keep their samples in the history but name no
// text: every range a query gives lies within the caller's text, and only
// the caller's words are ranges of their own.
TEST_F(SyncWords, QueriesGiveRangesWithinTheTextAndOnlyItsWords) {
  const std::string text = "one <nxml_mark name=\"m1\"/>two three <nxml_mark name=\"m2\"/>four";
  const int length = static_cast<int>(text.size());
  Speak(text, NXAPI_TEXT_UTF8);
  SYNC_HISTORY* history = handle_->pSyncHistory;
  std::vector<std::string> words;
  for (int i = 0; i < NXAPI_GetWordCount(history); ++i) {
    WORD_INFO info{};
    ASSERT_EQ(NXAPI_GetWordInfo(history, i, &info), 0);
    ASSERT_TRUE(0 <= info.nWordStart && info.nWordStart <= info.nWordEnd && info.nWordEnd <= length)
        << i << ": " << info.nWordStart << ".." << info.nWordEnd;
    EXPECT_TRUE(0 <= info.nSentenceStart && info.nSentenceStart <= info.nSentenceEnd &&
                info.nSentenceEnd <= length)
        << i << ": sentence " << info.nSentenceStart << ".." << info.nSentenceEnd;
    if (info.nWordEnd > info.nWordStart) words.push_back(text.substr(info.nWordStart, info.nWordEnd - info.nWordStart));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three", "four"}));
}

}  // namespace
}  // namespace lorvane::test

// A text far longer than an engine takes in one piece: the request speaks it
// to its last word, with word positions in the caller's own text, and ends
// as any other request does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "lorvane_test_paths.h"
#include "request/nxapi_text_pieces.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

constexpr int kSpeedAttribute = 1;
constexpr int kFastestToneSpeed = 400;  // keeps a megabyte's audio small enough to run quickly

struct Heard {
  int body_start = 0;  // where the words to hear lie in the request
  int body_end = 0;
  std::vector<int> word_starts;
  std::vector<int> word_ends;
  long audio_bytes = 0;
  int synth_ends = 0;
  int failures = 0;
  int failure_code = 0;
};
Heard* g_heard = nullptr;

void Listen(VOICE_INFO*, int id, EVENT_PARAM* param) {
  switch (id) {
    case AUDIO_EVENT_AUDIO_BUFFER:
      g_heard->audio_bytes += param->nBufferSize;
      break;
    case AUDIO_EVENT_WORD:
      // The pauses around the text come as words outside it, or empty.
      if (param->nTextStartOffset < g_heard->body_start || param->nTextEndOffset > g_heard->body_end ||
          param->nTextEndOffset <= param->nTextStartOffset) {
        break;
      }
      g_heard->word_starts.push_back(param->nTextStartOffset);
      g_heard->word_ends.push_back(param->nTextEndOffset);
      break;
    case AUDIO_EVENT_SYNTH_END:
      ++g_heard->synth_ends;
      break;
    case AUDIO_EVENT_FAILURE:
      ++g_heard->failures;
      g_heard->failure_code = param->nError;
      break;
    default:
      break;
  }
}

// `count` bytes of a repeated sentence; cut so that it ends on a whole word.
std::string RepeatedSentences(std::size_t count) {
  const std::string sentence = "Speaking words on and on. ";
  std::string text;
  text.reserve(count + sentence.size());
  while (text.size() < count) text += sentence;
  text.resize(count);
  return text;
}

// The words of `text` as the tone engine cuts them: runs between spaces.
std::vector<std::pair<int, int>> WordsOf(const std::string& text) {
  std::vector<std::pair<int, int>> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    words.emplace_back(static_cast<int>(at), static_cast<int>(end));
    at = end;
  }
  return words;
}

class LongText : public SdkTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    std::filesystem::copy_file(LORVANE_NXSSML_LIB, work_.path() / LibraryFile("libnxssml"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ENGINE_INFO* engine = nullptr;
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine));
    ASSERT_TRUE(NewToneHandle(engine, &handle_));
    ASSERT_EQ(NXAPI_SetAttr(handle_, kSpeedAttribute, kFastestToneSpeed), 0);
    g_heard = &heard_;
  }
  void TearDown() override {
    NXAPI_ReleaseHandle(handle_);
    g_heard = nullptr;
  }

  // Speaks `request`, whose words are those of `body` standing at
  // `body_start`, to its end on buffer output; checks that every word was
  // heard once, in order, at its own bytes, with all its audio.
  void SpeaksToTheEnd(const std::string& request, int type, const std::string& body, int body_start) {
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 32000), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
    heard_.body_start = body_start;
    heard_.body_end = body_start + static_cast<int>(body.size());

    ASSERT_EQ(NXAPI_Synthesize(handle_, request.c_str(), -1, type, 0), 0);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);
    EXPECT_EQ(heard_.failures, 0) << "failure code " << heard_.failure_code;
    EXPECT_EQ(heard_.synth_ends, 1);

    const std::vector<std::pair<int, int>> expected = WordsOf(body);
    ASSERT_EQ(heard_.word_starts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(heard_.word_starts[i], body_start + expected[i].first) << "word " << i;
      ASSERT_EQ(heard_.word_ends[i], body_start + expected[i].second) << "word " << i;
    }
    // At the fastest speed the tone voice gives 55 samples a byte, pauses aside.
    EXPECT_GE(heard_.audio_bytes, 2L * 55 * static_cast<long>(body.size()));
  }

  Heard heard_;
  VOICE_INFO* handle_ = nullptr;
};

TEST_F(LongText, AMegabyteOfPlainTextIsSpokenToItsLastWord) {
  const std::string text = RepeatedSentences(1000000);
  ASSERT_EQ(text.substr(text.size() - 6), " words");
  SpeaksToTheEnd(text, 0, text, 0);
}

// The plug-in speaks SSML: the parser's one long voice segment is cut too.
TEST_F(LongText, AMegabyteOfSsmlIsSpokenToItsLastWord) {
  const std::string body = RepeatedSentences(1000000);
  const std::string open = "<speak>";
  SpeaksToTheEnd(open + body + "</speak>", NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML, body, static_cast<int>(open.size()));
}

TEST_F(LongText, ATextThatCannotBeCutIsRefusedWhenTheRequestIsMade) {
  const std::string text(NXAPI_TEXT_PIECE_BYTES + 1, 'x');
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 32000), 0);
  ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
  EXPECT_EQ(NXAPI_Synthesize(handle_, text.c_str(), -1, 0, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SynthesizeAsync(handle_, text.c_str(), -1, 0, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(log_.Matching("without a space or punctuation", NXAPI_LOG_ERROR).size(), 2u);
  EXPECT_EQ(heard_.audio_bytes, 0);
  EXPECT_EQ(heard_.failures, 0) << "refused before anything started";
  EXPECT_EQ(heard_.synth_ends, 0);
}

// Where a piece of a long text ends: the whole of a short rest; else the
// best break within the bound, never inside markup or a multibyte character.
TEST(TextPieces, EachPieceEndsAtItsBestBreakWithinTheBound) {
  constexpr int kBound = NXAPI_TEXT_PIECE_BYTES;
  auto filled = [](int length, const std::string& unit) {
    std::string text;
    while (static_cast<int>(text.size()) < length) text += unit;
    text.resize(length);
    return text;
  };
  const std::string spaced = filled(kBound + 100, "abc ");  // a space every fourth byte
  std::string late_sentence = spaced;
  late_sentence.replace(kBound * 3 / 4 - 2, 1, ".");  // ". " ending at kBound * 3 / 4
  std::string early_sentence = spaced;
  early_sentence.replace(kBound / 4 - 2, 1, ".");
  std::string markup_at_end = spaced;
  markup_at_end.replace(kBound - 48, 60, "<tag " + std::string(54, ' ') + ">");
  struct Case {
    const char* name;
    std::string text;
    int end;
  };
  const std::vector<Case> cases = {
      {"a short text is one piece", "Hello there. Bye.", 17},
      {"a sentence end in the second half wins", late_sentence, kBound * 3 / 4},
      {"else the last space", early_sentence, kBound},
      {"else the last punctuation", filled(kBound + 100, "abc,"), kBound},
      {"never inside markup", markup_at_end, kBound - 48},
      {"no break at all", std::string(kBound + 1, 'x'), -1},
      {"nor inside a multibyte character", filled(kBound + 2, "\xc3\xa9"), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nxapi_text_piece_end(c.text.data(), static_cast<int>(c.text.size()), 0), c.end) << c.name;
  }
}

TEST(TextPieces, PiecesCoverTheTextAndAnUncuttableRunIsFound) {
  std::string text;
  while (text.size() < 5u * NXAPI_TEXT_PIECE_BYTES) text += "Speaking words on and on. ";
  int unbroken_at = -1;
  const int length = static_cast<int>(text.size());
  const int count = nxapi_count_text_pieces(text.data(), length, &unbroken_at);
  EXPECT_GE(count, 5);
  int pieces = 0;
  for (int start = 0; start < length; ++pieces) {
    const int end = nxapi_text_piece_end(text.data(), length, start);
    ASSERT_GT(end, start);
    ASSERT_LE(end - start, NXAPI_TEXT_PIECE_BYTES);
    start = end;
  }
  EXPECT_EQ(pieces, count);

  text.insert(3 * NXAPI_TEXT_PIECE_BYTES, std::string(NXAPI_TEXT_PIECE_BYTES + 1, 'x'));
  EXPECT_EQ(nxapi_count_text_pieces(text.data(), static_cast<int>(text.size()), &unbroken_at), -1);
  EXPECT_GT(unbroken_at, 2 * NXAPI_TEXT_PIECE_BYTES);
  EXPECT_LE(unbroken_at, 3 * NXAPI_TEXT_PIECE_BYTES);
}

}  // namespace
}  // namespace lorvane::test

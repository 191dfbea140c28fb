// Phonemes, pronunciations and transcriptions of the tone voices through
// the SDK: exact answers (the tone engine's rules in tone_engine.h), the
// text prepared as a request prepares it, the size call and the fill call,
// the phoneme cut and the numeric formats, SSML segments, and the qw voice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linguistic/nxapi_phoneme_text.h"
#include "loader/nxengine.h"
#include "loader/nxengine_phoneme.h"
#include "nxapi_process.h"
#include "text_analysis_fixture.h"

namespace lorvane::test {
namespace {

// These are the text types passed to the calls: UTF-8, or 0 for text already in the engine's code
// page.
constexpr int kUtf8 = NXAPI_TEXT_UTF8;
constexpr int kPlain = 0;

class TextAnalysis : public TextAnalysisTest {
 protected:
  // Start comes from the shared fixture and provides handle_, tone_ and qw_, which the tests below
  // use.
  void SetUp() override { Start(); }
};

struct Case {
  const char* text;
  int type;
  int format;
  // 1 asks for the phoneme cut, and 0 asks for the whole answer.
  int cut;
  const char* expected;
};

// Words come back upper-cased and joined by '|', and the pause tag leaves no trace. The hex and
// decimal formats decode to the same UTF-8 as the plain answer. With the hex format, the cut case
// expects the whole text.
TEST_F(TextAnalysis, PhonemesOfTheToneVoice) {
  const Case cases[] = {
      {"Hello big world.", kUtf8, 0, 0, "HELLO|BIG|WORLD."},
      {"Hello big world.", kPlain, 0, 0, "HELLO|BIG|WORLD."},
      {"one <nxml_pause time=\"5\"/> two", kUtf8, 0, 0, "ONE|TWO"},
      // The engine's numeric codes come back as UTF-8.
      {"ab cd", kUtf8, NXAPI_PHONEME_FORMAT_HEX, 0, "AB|CD"},
      {"ab cd", kUtf8, NXAPI_PHONEME_FORMAT_DECIMAL, 0, "AB|CD"},
      // The cut keeps the text up to the first separator, or all of it.
      {"ab cd.ef", kUtf8, 0, 1, "AB|CD"},
      {"Hi there", kUtf8, 0, 1, "HI|THERE"},
      {"ab cd.ef", kUtf8, NXAPI_PHONEME_FORMAT_HEX, 1, "AB|CD.EF"},
  };
  for (const Case& c : cases) {
    const Analysed got = Phonemes(handle_, c.text, c.type, c.format, c.cut);
    EXPECT_EQ(got.code, 0) << c.text;
    EXPECT_EQ(got.text, c.expected) << c.text << " format " << c.format << " cut " << c.cut;
    // The length counts bytes without the terminator.
    EXPECT_EQ(got.length, static_cast<int>(std::strlen(c.expected))) << c.text;
  }
}

TEST_F(TextAnalysis, PronunciationsAndTranscriptionsOfTheToneVoice) {
  const std::pair<const char*, const char*> prons[] = {
      {"Hello Big WORLD", "hello big world"},
      // UTF-8 reaches the engine in its code page (1252): the answer too.
      {"Gr\xc3\xbc\xc3\x9f"
       "e dich",
       "gr\xfc\xdf"
       "e dich"},
  };
  // Each text goes in as UTF-8, and the answer is lower-cased; the second answer comes back in the
  // engine's code page.
  for (const auto& [text, expected] : prons) {
    const Analysed got = Pron(handle_, text, kUtf8);
    EXPECT_EQ(got.code, 0) << text;
    EXPECT_EQ(got.text, expected);
    EXPECT_EQ(got.length, static_cast<int>(std::strlen(expected)));
  }
  const Analysed transcribed = Transcription(handle_, "Hello world. Bye!", kUtf8);
  EXPECT_EQ(transcribed.code, 0);
  // The words of the three sentences are joined by '|', each keeping its punctuation.
  EXPECT_EQ(transcribed.text, "HELLO|WORLD.|BYE!");
  // 5 + 1 + 6 + 1 + 4 = 17 bytes.
  EXPECT_EQ(transcribed.length, 17);
}

TEST_F(TextAnalysis, LengthsOfTheCallersText) {
  // The sixth argument is the caller's length: 11 is the whole text and 5 only its first word,
  // while 0 is refused.
  EXPECT_EQ(Phonemes(handle_, "Hello world", kUtf8, 0, 0, 11).text, "HELLO|WORLD") << "exact length as -1";
  EXPECT_EQ(Phonemes(handle_, "Hello world", kUtf8, 0, 0, 5).text, "HELLO") << "a prefix of the text";
  EXPECT_EQ(Pron(handle_, "Hello world", kUtf8, 0).code, NXAPI_INVALID_PARAM_ERROR);
}

// An earlier answer passed back is released by the call (the sanitized
// build finds a leak or a double release); null is accepted.
TEST_F(TextAnalysis, AnEarlierAnswerIsReleasedAndOutputsReset) {
  char* out = nullptr;
  int length = 0;
  // out is passed again, so this call must release the first answer rather than leak it.
  ASSERT_EQ(NXAPI_TextToPron(handle_, "one", -1, kUtf8, 0, &length, &out), 0);
  ASSERT_EQ(NXAPI_TextToPron(handle_, "two three", -1, kUtf8, 0, &length, &out), 0);
  EXPECT_STREQ(out, "two three");
  // The empty text is refused before the outputs are touched.
  EXPECT_EQ(NXAPI_TextToTranscription(handle_, "", -1, kUtf8, &length, &out), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_STREQ(out, "two three") << "a refused text leaves the outputs alone";
  // This text, one byte over a million, is taken and then refused, so the outputs are reset and
  // the working text released.
  ASSERT_EQ(NXAPI_TextToTranscription(handle_, std::string(1000001, 'a').c_str(), -1, kUtf8, &length, &out),
            NXAPI_INVALID_VALUE_ERROR);
  EXPECT_EQ(out, nullptr) << "reset once the text was taken";
  EXPECT_EQ(length, 0);
  EXPECT_EQ(handle_->pText, nullptr) << "the working text is released";
}

TEST_F(TextAnalysis, TheLexiconRewritesTheTextFirst) {
  const char rules[] = "a1\tfoo\tbar\n";
  // sizeof counts the terminator, hence the - 1; the rule rewrites foo to bar before either call
  // analyses the text.
  ASSERT_EQ(NXAPI_LoadLexiconFromBuffer(handle_, rules, static_cast<int>(sizeof rules - 1)), 0);
  EXPECT_EQ(Phonemes(handle_, "foo baz", kUtf8).text, "BAR|BAZ");
  EXPECT_EQ(Pron(handle_, "foo baz", kUtf8).text, "bar baz");
}

// What the SDK hands out is what the engine's size call announced and its
// fill call wrote.
TEST_F(TextAnalysis, TheSizeCallAndTheFillCallAgree) {
  const char text[] = "Size and fill, agree.";
  int size = -1;
  int result = 1;
  // A null buffer asks only for the size, which is written to size.
  ASSERT_EQ(NXAPI_CallEngineInternal(tone_, "NX_TextToTranscription", &result, nullptr, nullptr, 10, text, nullptr,
                                     &size, -1, -1, -1, -1, -1, 0, 0),
            1);
  // One spare byte is left for a terminator; comparing through c_str() stops at the first NUL, so
  // that byte doesn't count.
  std::string filled(static_cast<std::size_t>(size) + 1, '\0');
  int room = size;
  ASSERT_EQ(NXAPI_CallEngineInternal(tone_, "NX_TextToTranscription", &result, nullptr, nullptr, 10, text,
                                     filled.data(), &room, 1, -1, -1, -1, -1, 0, 0),
            1);
  // The fill call reports the same length it announced.
  EXPECT_EQ(room, size);
  const Analysed got = Transcription(handle_, text, kPlain);
  EXPECT_EQ(got.length, size);
  EXPECT_EQ(got.text, filled.c_str());
}

TEST_F(TextAnalysis, TranscriptionPerSegmentInSegmentOrder) {
  // The per-segment call returns the segment count, which is 1 for plain text.
  const Segments plain = TranscriptionEx(handle_, "Hello world.", kUtf8);
  EXPECT_EQ(plain.code, 1);
  EXPECT_EQ(plain.texts, std::vector<std::string>{"HELLO|WORLD."});

  const Segments three = TranscriptionEx(handle_,
                                         "<speak><voice name=\"tone\">One two</voice>"
                                         "<voice name=\"tone-de\">Drei vier</voice>"
                                         "<voice name=\"tone\">five</voice></speak>",
                                         kUtf8 | NXAPI_TEXT_SSML);
  // Three voice elements make three segments, answered in document order, each by its own voice.
  EXPECT_EQ(three.code, 3);
  EXPECT_EQ(three.texts, (std::vector<std::string>{"ONE|TWO", "DREI|VIER", "FIVE"}));
  EXPECT_STREQ(handle_->szSpeaker, "tone") << "the handle keeps the last segment's voice";
  EXPECT_EQ(handle_->nSegmentCount, 3);
  // Index 2 is the last of three segments, counted from zero.
  EXPECT_EQ(handle_->nSegmentIndex, 2);
  EXPECT_EQ(handle_->pText, nullptr);
}

TEST_F(TextAnalysis, SsmlErrorsFailTheTranscriptionReadably) {
  // The voice element is never closed, which the parser reports.
  const Segments broken = TranscriptionEx(handle_, "<speak><voice name=\"tone\">One</speak>", kUtf8 | NXAPI_TEXT_SSML);
  EXPECT_EQ(broken.code, NXAPI_SSML_PARSE_ERROR);
  const ERROR_INFO* error = NXAPI_GetLastErrorInfo(handle_);
  EXPECT_EQ(error->nErrorCode, NXAPI_SSML_PARSE_ERROR);
  // The message gives the line where the error was found.
  EXPECT_NE(std::strstr(error->szErrorMessage, "line:1"), nullptr) << error->szErrorMessage;
}

TEST_F(TextAnalysis, QwVoicesAnswerPhonemesOnly) {
  VOICE_INFO* qw = HandleOn(qw_);
  const Analysed got = Phonemes(qw, "Hi there.", kUtf8);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.text, "HI|THERE.");
  EXPECT_EQ(got.length, 9);
  // The cut follows the same rule as for the tone voice: without a separator, the whole text is
  // kept.
  EXPECT_EQ(Phonemes(qw, "ab cd", kUtf8, 0, 1).text, "AB|CD") << "no separator: the whole text";
  EXPECT_EQ(Phonemes(qw, "ab cd.ef", kUtf8, 0, 1).text, "AB|CD");
  const int slot = qw_->nEngineID;
  // After the call, no thread is counted on the slot and no channel keeps a qw handle.
  EXPECT_EQ(g_Process.EngineSlots[slot].nThreadCount, 0) << "the borrowed channel is given back";
  for (const NX_CHANNEL& channel : g_Process.Channels) EXPECT_EQ(channel.hQw, nullptr);

  EXPECT_EQ(Pron(qw, "Hi", kUtf8).code, NXAPI_INVALID_ENGINE_ERROR);
  EXPECT_EQ(Transcription(qw, "Hi", kUtf8).code, NXAPI_INVALID_ENGINE_ERROR);
  EXPECT_EQ(TranscriptionEx(qw, "Hi", kUtf8).code, NXAPI_INVALID_ENGINE_ERROR);
  // These refusals return a code but leave the handle's last error at 0.
  EXPECT_EQ(NXAPI_GetLastErrorInfo(qw)->nErrorCode, 0) << "the family's refusal is not stored";
}

TEST_F(TextAnalysis, TheWrappersPhonemeCallChecksItsSlot) {
  char* out = nullptr;
  int length = 0;
  auto call = [&](int slot, const char* text) {
    return NXEngine_TextToPhoneme(slot, text, -1, -1, -1, -1, -1, kUtf8, 0, &out, &length);
  };
  // Slot NX_MAX_ENGINE_SLOT and slot -1 are out of range; the unloaded check at -111 must run
  // before the qw voice is loaded.
  EXPECT_EQ(call(NX_MAX_ENGINE_SLOT, "Hi"), -112);
  EXPECT_EQ(call(-1, "Hi"), -112);
  EXPECT_EQ(call(qw_->nEngineID, "Hi"), -111) << "not loaded";
  ASSERT_EQ(NXAPI_LoadEngine(qw_), 0);
  EXPECT_EQ(call(qw_->nEngineID, nullptr), -112);
  ASSERT_EQ(NXAPI_LoadEngine(tone_), 0);
  // The tone voice gives 0 with no output and holds no thread on its slot.
  EXPECT_EQ(call(tone_->nEngineID, "Hi"), 0) << "an nx voice has nothing to say here";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_Process.EngineSlots[tone_->nEngineID].nThreadCount, 0);
  ASSERT_EQ(call(qw_->nEngineID, "Hi"), 0);
  EXPECT_STREQ(out, "HI");
  EXPECT_EQ(length, 2);
  // The answer is the SDK's allocation and is freed through NXAPI_FreeBuffer.
  NXAPI_FreeBuffer(out);
}

// The cut on texts the tone engine never writes: the separators of each
// language and the cut's own statuses.
TEST_F(TextAnalysis, CutAtTheFirstSeparatorOfTheLanguage) {
  struct Cut {
    const char* text;
    const char* lang;
    const char* kept;
    int result;
  };
  const Cut cuts[] = {
      {"ab cd.ef", "eng", "ab", 2},  {"abc.d e", "eng", "abc", 3},
      {"97;32;98", "eng", "97;", 3}, {"ab\ncd", "ger", "ab", 2},
      {"ab|cd", "eng", "ab|cd", 5},  {"ab|cd", "jpn", "ab", 2},
      {"a124;b", "JPN", "a", 1},     {"ab&#x007C;c", "jpn", "ab", 2},
      {"abc", "eng", "abc", 3},      {"", "eng", "", NXAPI_PHONEME_CUT_EMPTY},
  };
  for (const Cut& c : cuts) {
    std::string text(c.text);
    // A terminator is placed at the given length; the cut then writes its own terminator where it
    // cuts.
    text.push_back('\0');
    // The result is the kept length: 2 for "ab", 5 where '|' is no separator in "eng", and "JPN"
    // in capitals still cuts.
    EXPECT_EQ(nxapi_cut_phonemes(text.data(), static_cast<int>(std::strlen(c.text)), c.lang), c.result) << c.text;
    EXPECT_STREQ(text.c_str(), c.kept) << c.text;
  }
  // The byte at the given length is not a terminator, so the cut refuses the buffer.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(nxapi_cut_phonemes(unterminated, 3, "eng"), NXAPI_PHONEME_CUT_UNTERMINATED);
  EXPECT_EQ(nxapi_cut_phonemes(nullptr, 3, "eng"), NXAPI_PHONEME_CUT_NO_TEXT);
}

TEST_F(TextAnalysis, NumericFormatsBecomeUtf8) {
  struct Decode {
    const char* text;
    int format;
    const char* expected;
  };
  const Decode decodes[] = {
      {"&#x0061;&#x0062;", NXAPI_PHONEME_FORMAT_HEX, "ab"},
      {" &#x0063;", NXAPI_PHONEME_FORMAT_HEX, " c"},
      {"&#x0259;;;&#x02C8;", NXAPI_PHONEME_FORMAT_HEX, "\xc9\x99\xcb\x88"},
      {"97;98", NXAPI_PHONEME_FORMAT_DECIMAL, "ab"},
      {"97;8204;98;8205;769;99", NXAPI_PHONEME_FORMAT_DECIMAL, "abc"},
      {"65279;97;98", NXAPI_PHONEME_FORMAT_DECIMAL, "b"},
      {"15711167;97;98", NXAPI_PHONEME_FORMAT_DECIMAL, "b"},
      {"97;65279", NXAPI_PHONEME_FORMAT_DECIMAL, "a"},
  };
  for (const Decode& d : decodes) {
    char* out = nullptr;
    // length starts at -1 so the check proves the call writes it.
    int length = -1;
    ASSERT_EQ(nxapi_decode_phonemes(d.text, static_cast<int>(std::strlen(d.text)), d.format, &out, &length), 0);
    // Entities become UTF-8, the leading space is kept, empty fields between ';' are skipped, and
    // the expected answers show which codes are left out.
    EXPECT_STREQ(out, d.expected) << d.text;
    EXPECT_EQ(length, static_cast<int>(std::strlen(d.expected))) << d.text;
    NXAPI_FreeBuffer(out);
  }
}

}  // namespace
}  // namespace lorvane::test

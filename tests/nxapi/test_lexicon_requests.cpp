// Lexicons in requests: the UTF-8 text is rewritten before conversion, a
// lexicon that cannot load fails the request while one that cannot apply
// only leaves the text alone, edits show at the next request, and word and
// mark events of a rewritten request still point into the caller's text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "heard_event.h"
#include "test_lexicon_fixture.h"

namespace lorvane::test {
namespace {

using LexiconRequests = LexiconTest;

TEST_F(LexiconRequests, RewritesOnlyUtf8TextBeforeConversion) {
  // The capital A of rule A2 makes that rule caseless, so its pattern also matches the upper-case
  // spelling in this request; rule a1 stays case-sensitive.
  ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, Lexicon("en.lex", "a1\tfoo\tbar\nA2\tcaf\xc3\xa9\tcoffee\n").c_str()), 0);
  // Rules carry no word boundary: foo also matches inside food, which is why food comes out as
  // bard.
  EXPECT_EQ(Prepared("foo food CAF\xc3\x89"), "bar bard coffee");
  // The status 2 matches the two rules in the file.
  EXPECT_EQ(log_.Matching("Lexicon load status: 2", NXAPI_LOG_INFO).size(), 1u);
  EXPECT_EQ(Prepared("caf\xc3\xa9 au lait"), "coffee au lait");
  EXPECT_EQ(Prepared("foo food", 0), "foo food") << "text in the engine's code page is not rewritten";
  EXPECT_EQ(Prepared("nothing here"), "nothing here");
  // Of all requests so far only the unmatched UTF-8 one logs this, so the code-page request is not
  // counted as text the lexicon left alone.
  EXPECT_EQ(log_.Matching("Text not modified by lexicon.", NXAPI_LOG_INFO).size(), 1u);
  // The mark's name attribute holds foo too, but text inside a tag is not matched; only the foo
  // after it becomes bar.
  EXPECT_EQ(Prepared("say <nxml_mark name=\"foo\"/>foo"), "say <nxml_mark name=\"foo\"/>bar")
      << "mark names are left alone";
}

TEST_F(LexiconRequests, ARuleThatCannotApplyLeavesTheTextAndTheRequestGoesOn) {
  // The length 23 stops one byte short of the closing r, so the second rule's replacement is b\q,
  // still an unknown escape, and that rule fails when applied.
  ASSERT_EQ(NXAPI_LoadLexiconFromBuffer(voice_, "a1\tfood\tmeal\na2\tfoo\tb\\qr", 23), 0);
  // The first rule ran before the second failed, yet its food-to-meal rewrite is dropped too: a
  // failed rewrite hands back the caller's text as it was.
  EXPECT_EQ(Prepared("foo food"), "foo food");
  EXPECT_EQ(log_.Matching("Could not apply lexicon to text", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, 0);
  // An unclosed tag makes the rewrite fail as well, and again the request goes on with its text
  // unchanged.
  EXPECT_EQ(Prepared("bar <unclosed"), "bar <unclosed") << "an unclosed tag is no reason to refuse";
}

TEST_F(LexiconRequests, ALexiconThatCannotLoadFailsTheRequest) {
  struct Case {
    std::string rules;
    std::string logged;
  };
  const Case cases[] = {
      {"a1 foo bar\n", "LEXICON LOAD ERROR -30: No column separator found in lexicon line"},
      {"a1\t" + std::string(600, 'x') + "\ty\n", "LEXICON LOAD ERROR -31: Lexicon line too long"},
      {"a1\t(x\ty\n", "LEXICON LOAD ERROR -33: Error processing regular expression: missing )"},
  };
  for (const Case& c : cases) {
    const std::string path = Lexicon("bad.lex", c.rules);
    // Loading from a file returns 0 even for bad content; the fault only shows when a request
    // reads the rules.
    ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, path.c_str()), 0);
    log_.Clear();
    // Every kind of load error reaches the caller as this one code; only the log tells them apart.
    EXPECT_EQ(NXAPI_ReadySynthesize(voice_, "foo", -1, NXAPI_TEXT_UTF8, 0), NX_LOAD_USERDICT_ERROR_UNKNOWN);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, NX_LOAD_USERDICT_ERROR_UNKNOWN);
    EXPECT_EQ(log_.Matching(c.logged, NXAPI_LOG_ERROR).size(), 1u) << c.logged;
  }
  std::filesystem::remove(scratch_.path() / "bad.lex");
  EXPECT_EQ(NXAPI_ReadySynthesize(voice_, "foo", -1, NXAPI_TEXT_UTF8, 0), NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  // The log was last cleared in the loop, so this one match comes from the request made after the
  // file was removed.
  EXPECT_EQ(log_.Matching("relexicon load error", NXAPI_LOG_ERROR).size(), 1u);
}

TEST_F(LexiconRequests, AnEditedFileChangesTheNextRequest) {
  const std::string path = Lexicon("en.lex", "a1\tfoo\tbar\n");
  ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, path.c_str()), 0);
  EXPECT_EQ(Prepared("foo"), "bar");
  EXPECT_EQ(Prepared("foo"), "bar");
  // Same size, written at once: the file's time stamp may not have moved.
  Lexicon("en.lex", "a1\tfoo\tbaz\n");
  // Expecting baz means the change must be seen even when the file's size and time stamp are as
  // before.
  EXPECT_EQ(Prepared("foo"), "baz");
  Lexicon("en.lex", "a1\tfoo\tquux\n");
  EXPECT_EQ(Prepared("foo"), "quux");
  // The new content lacks its second column separator, so the reloaded lexicon is malformed and
  // the request fails as in the cases above.
  Lexicon("en.lex", "a1\tfoo");
  EXPECT_EQ(NXAPI_ReadySynthesize(voice_, "foo", -1, NXAPI_TEXT_UTF8, 0), NX_LOAD_USERDICT_ERROR_UNKNOWN);
}

// What a buffer request tells its caller.
struct Listener {
  // Every non-audio event, converted by HeardOf, in the order received.
  std::vector<Heard> events;
  long audio_bytes = 0;
};
// Points at the Listener of the Speak call under way, and is null otherwise.
Listener* g_listener = nullptr;

void Listen(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER) {
    g_listener->audio_bytes += param->nBufferSize;
    return;
  }
  g_listener->events.push_back(HeardOf(id, *param));
}

class LexiconEvents : public LexiconTest {
 protected:
  void SetUp() override {
    LexiconTest::SetUp();
    ASSERT_EQ(NXAPI_SetOutputBufferEx(voice_, 0, 3200), 0);
    ASSERT_EQ(NXAPI_SetEvent(voice_, Listen, 0xFFFF), 0);
  }

  // Points g_listener at a local for the synchronous call and resets it before returning, so each
  // request's events land in its own Listener.
  Listener Speak(const std::string& text) {
    Listener listener;
    g_listener = &listener;
    EXPECT_EQ(NXAPI_Synthesize(voice_, text.c_str(), -1, NXAPI_TEXT_UTF8, 0), 0);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, 0);
    g_listener = nullptr;
    return listener;
  }

  // The words of the text; the engine's closing pause, which comes as a
  // word at the end of the text, is not one of them.
  static std::vector<std::string> Words(const Listener& listener, const std::string& text) {
    std::vector<std::string> words;
    for (const Heard& heard : listener.events) {
      // Events starting at or past the end of the caller's text are the closing pause; with the
      // 41-byte text below, a word starting at 41 is dropped.
      if (heard.id != AUDIO_EVENT_WORD || heard.start >= static_cast<int>(text.size())) continue;
      EXPECT_LE(heard.end, static_cast<int>(text.size()));
      words.push_back(text.substr(heard.start, heard.end - heard.start));
    }
    return words;
  }
};

TEST_F(LexiconEvents, WordsAndMarksPointIntoTheCallersText) {
  ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, Lexicon("en.lex", "a1\tDr\\.\tDoctor\na1\tfoo\tbar\n").c_str()), 0);
  const std::string text = "Dr. Smith <nxml_mark name=\"foo\"/>met foo.";
  const Listener heard = Speak(text);
  // The words are slices of the caller's text, so Dr. and foo. appear as written, not as Doctor
  // and bar.
  const std::vector<std::string> expected = {"Dr.", "Smith", "met", "foo."};
  EXPECT_EQ(Words(heard, text), expected);
  std::vector<Heard> marks;
  for (const Heard& event : heard.events) {
    if (event.id == AUDIO_EVENT_TTS_MARK) marks.push_back(event);
  }
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].name, "foo");
  // The mark points at its tag in the caller's text, byte 10, not byte 13 where the tag stands
  // once Dr. has become Doctor.
  EXPECT_EQ(marks[0].start, static_cast<int>(text.find("<nxml_mark")));

  // The engine spoke the rewritten text: as long as saying it directly.
  ASSERT_EQ(NXAPI_UnloadLexicon(voice_), 0);
  const Listener direct = Speak("Doctor Smith <nxml_mark name=\"foo\"/>met bar.");
  EXPECT_EQ(heard.audio_bytes, direct.audio_bytes);
  EXPECT_NE(heard.audio_bytes, Speak(text).audio_bytes) << "the text as written sounds different";
}

TEST_F(LexiconEvents, ARequestWithoutRewriteIsNotMappedThroughAnEarlierOne) {
  ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, Lexicon("en.lex", "a1\tHi\tGood morning\n").c_str()), 0);
  const std::string greeting = "Hi there.";
  // Both words of the replacement Good morning map back to the one source word Hi.
  EXPECT_EQ(Words(Speak(greeting), greeting), (std::vector<std::string>{"Hi", "Hi", "there."}));
  const std::string plain = "Hello there you.";
  // The greeting's rewrite record must not carry over: this text matches no rule, so its offsets
  // are its own.
  EXPECT_EQ(Words(Speak(plain), plain), (std::vector<std::string>{"Hello", "there", "you."}));
}

}  // namespace
}  // namespace lorvane::test

// The SSML parser module, loaded by path as the SDK loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/module_library.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "modules/nxssml.h"
#include "nxapi/nxapi_engine.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Entry points of the loaded module, resolved once per suite in SetUpTestSuite and shared by every
// test through the static NxssmlModule::module_.
struct Nxssml {
  platform::LibraryHandle library = nullptr;
  PX_SSML_FT_V3_FUNC v3;
  PX_SSML_FT_V3_FREE_FUNC v3_free;
  PX_SSML_FT_V3_SYNC_FREE_FUNC v3_sync_free;
  PX_SSML_FT_INIT_SPEAKER_FUNC init_speaker;
  SET_PX_ICONV_UTF8TOMCS4SYNC_FUNC set_utf8tomcs4sync;
  PX_SSML_FT_EXIT_FUNC exit;
  PX_SSML_FT_SET_ABORT_CHECK_FUNC set_abort_check;
};

// Builds a zero-initialised record, so nSpeakerID stays 0 and every text field is null-terminated;
// snprintf cuts any value longer than its field.
ENGINE_INFO Voice(const char* speaker, const char* iso, const char* lang, const char* gender, int code_page) {
  ENGINE_INFO record{};
  std::snprintf(record.szSpeaker, sizeof record.szSpeaker, "%s", speaker);
  std::snprintf(record.szType, sizeof record.szType, "f22");
  std::snprintf(record.szISOCode, sizeof record.szISOCode, "%s", iso);
  std::snprintf(record.szLang, sizeof record.szLang, "%s", lang);
  std::snprintf(record.szGender, sizeof record.szGender, "%s", gender);
  std::snprintf(record.szVersion, sizeof record.szVersion, "3.12.5.0");
  record.nCodePage = code_page;
  return record;
}

// A converter as the SDK hands one over: UTF-8 to Latin-1, one map entry
// per output byte.
int ToLatin1(int, const char* utf8, int bytes, char* out, int* map) {
  // n counts output bytes and i counts input bytes; map[n] keeps the input index where output byte
  // n began. For "w\xc3\xb6" the output is 'w' and 0xF6 (0xC0 + (0xB6 & 0x3F)), the map is {0, 1},
  // and 2 is returned.
  int n = 0;
  for (int i = 0; i < bytes; ++n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    map[n] = i;
    // Only a 0xC3 lead that has a following byte is folded into one byte; any other byte, and a
    // 0xC3 that ends the input, is copied as is.
    if (lead == 0xC3 && i + 1 < bytes) {
      out[n] = static_cast<char>(0xC0 + (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      i += 2;
    } else {
      out[n] = utf8[i++];
    }
  }
  return n;
}

// One parse result. Its pointers belong to the module and are released in TearDown, so the texts
// can be read until the test ends.
struct Parsed {
  int count = 0;
  NXSSML_SEGMENTS* segments = nullptr;
  NXSSML_SYNC_DATA* sync = nullptr;
  NXSSML_ERROR_BLOCK errors{};
  std::string Text(int i) const { return segments->ppText[i]; }
  std::string Speaker(int i) const { return segments->ppSpeaker[i]; }
  // The source offset of parsed offset `parsed`, exact pairs or linear in
  // between, as the SDK maps.
  int Source(int parsed) const {
    // Walks the pairs in order. A parsed offset equal to a pair's nParsed returns that pair's
    // nSource, unless the next pair has the same nParsed, in which case a later pair decides.
    // Between two pairs the source offset is interpolated with integer division: pairs (10, 20)
    // and (14, 30) map 12 to 20 + 10 * 2 / 4 = 25.
    const NXSSML_POSITION_PAIR* pairs = sync->pPairs;
    for (int i = 0; i + 1 < sync->nPairCount; ++i) {
      if (parsed == pairs[i].nParsed && parsed != pairs[i + 1].nParsed) return pairs[i].nSource;
      if (parsed > pairs[i].nParsed && parsed < pairs[i + 1].nParsed) {
        return pairs[i].nSource + (pairs[i + 1].nSource - pairs[i].nSource) * (parsed - pairs[i].nParsed) /
                                      (pairs[i + 1].nParsed - pairs[i].nParsed);
      }
    }
    // An offset at or past the last pair advances one for one from it: with a last pair of (14,
    // 30), 16 maps to 32.
    return pairs[sync->nPairCount - 1].nSource + parsed - pairs[sync->nPairCount - 1].nParsed;
  }
  // Where `word` of segment i came from in the source.
  int SourceOfWord(int i, const std::string& word) const {
    // Takes the first occurrence in the segment's text and adds the segment's pnTextOffset, so the
    // lookup uses the same parsed offset space as the sync pairs.
    const std::size_t at = Text(i).find(word);
    EXPECT_NE(at, std::string::npos) << word;
    return Source(segments->pnTextOffset[i] + static_cast<int>(at));
  }
};

class NxssmlModule : public ::testing::Test {
 protected:
  // Loads the module once for the whole suite and resolves each entry point by its exported name.
  static void SetUpTestSuite() {
    module_.library = LoadModule(LORVANE_NXSSML_LIB);
    ASSERT_NE(module_.library, nullptr);
    BindEntry(module_.library, "px_ssml_ft_v3", &module_.v3);
    BindEntry(module_.library, "px_ssml_ft_v3_free", &module_.v3_free);
    BindEntry(module_.library, "px_ssml_ft_v3_sync_free", &module_.v3_sync_free);
    BindEntry(module_.library, "px_ssml_ft_init_speaker", &module_.init_speaker);
    BindEntry(module_.library, "set_px_iconv_utf8tomcs4sync", &module_.set_utf8tomcs4sync);
    BindEntry(module_.library, "px_ssml_ft_exit", &module_.exit);
    BindEntry(module_.library, "px_ssml_ft_set_abort_check", &module_.set_abort_check);
  }
  static void TearDownTestSuite() {
    if (module_.library != nullptr) platform::CloseLibrary(module_.library);
  }

  void SetUp() override {
    // The module's exit entry runs before both voices are registered and ToLatin1 is installed, so
    // every test starts from the same speakers and converter; a test that needs no converter
    // clears it itself.
    module_.exit();
    for (ENGINE_INFO* voice : {&tone_, &tone_de_}) {
      ASSERT_EQ(module_.init_speaker(voice->nSpeakerID, voice, voice->szType, voice->szLang, voice->szVersion, "", 0, 0), 0);
    }
    module_.set_utf8tomcs4sync(ToLatin1);
  }
  void TearDown() override {
    // Frees the segments and sync data of every parse this test made.
    for (Parsed& parsed : parsed_) {
      module_.v3_free(parsed.segments);
      module_.v3_sync_free(parsed.sync);
    }
  }

  Parsed& Parse(const std::string& text, const ENGINE_INFO& engine) {
    Parsed& parsed = parsed_.emplace_back();
    void* segments = nullptr;
    void* sync = nullptr;
    // Passes 22050 as the rate; the const_cast is there because the entry takes a non-const
    // ENGINE_INFO pointer. The module writes segments and sync through the two out pointers.
    parsed.count = module_.v3(text.c_str(), &parsed.errors, const_cast<ENGINE_INFO*>(&engine), 22050, engine.szType,
                              engine.szLang, engine.szVersion, &segments, &sync);
    parsed.segments = static_cast<NXSSML_SEGMENTS*>(segments);
    parsed.sync = static_cast<NXSSML_SYNC_DATA*>(sync);
    // A positive count must come with both results, and a count of 0 or less with no segments.
    if (parsed.count > 0) {
      EXPECT_NE(parsed.segments, nullptr);
      EXPECT_NE(parsed.sync, nullptr);
    } else {
      EXPECT_EQ(parsed.segments, nullptr);
    }
    return parsed;
  }
  Parsed& Parse(const std::string& text) { return Parse(text, tone_); }

  static Nxssml module_;
  ENGINE_INFO tone_ = Voice("tone", "en-us", "eng", "F", 1252);
  ENGINE_INFO tone_de_ = Voice("tone-de", "de-de", "ger", "M", 1252);
  std::vector<Parsed> parsed_;
};
Nxssml NxssmlModule::module_;

// Without a converter the UTF-8 bytes pass through unchanged and the parse still succeeds, leaving
// one recovered conversion warning.
TEST_F(NxssmlModule, TextStaysUtf8WithAWarningWhenNoConverterWasHandedOver) {
  module_.set_utf8tomcs4sync(nullptr);
  const Parsed& parsed = Parse("<speak>w\xc3\xb6rld</speak>");
  ASSERT_EQ(parsed.count, 1);
  EXPECT_EQ(parsed.Text(0), "w\xc3\xb6rld");
  ASSERT_EQ(parsed.errors.nCount, 1);
  EXPECT_EQ(parsed.errors.entries[0].nCode, NXSSML_ERR_CONVERSION);
  EXPECT_EQ(parsed.errors.entries[0].nSeverity, NXSSML_SEVERITY_RECOVERED);
}

TEST_F(NxssmlModule, VoicesSplitTheTextIntoSegmentsWhoseWordsPointIntoTheSource) {
  const std::string text =
      "<speak>Hello <voice name=\"TONE-DE\">Guten Tag</voice> <voice xml:lang=\"en\">bye</voice>"
      "<voice gender=\"male\">ja</voice></speak>";
  // Four segments: the default voice "tone" for "Hello ", the name "TONE-DE" matched to "tone-de"
  // regardless of case, xml:lang "en" back to "tone", and gender "male" picking the male voice
  // "tone-de".
  const Parsed& parsed = Parse(text);
  ASSERT_EQ(parsed.count, 4);
  EXPECT_EQ(parsed.Speaker(0), "tone");
  EXPECT_EQ(parsed.Speaker(1), "tone-de");
  EXPECT_STREQ(parsed.segments->ppLang[1], "ger");
  EXPECT_EQ(parsed.Speaker(2), "tone");
  EXPECT_EQ(parsed.Speaker(3), "tone-de");
  EXPECT_EQ(parsed.Text(1), "Guten Tag ");
  // Each segment starts past the end of the one before it, so parsed offsets of different segments
  // never overlap and the single sync table serves them all.
  for (int i = 0; i + 1 < parsed.count; ++i) {
    EXPECT_GT(parsed.segments->pnTextOffset[i + 1],
              parsed.segments->pnTextOffset[i] + static_cast<int>(parsed.Text(i).size()));
  }
  EXPECT_EQ(parsed.SourceOfWord(1, "Tag"), static_cast<int>(text.find("Tag")));
  EXPECT_EQ(parsed.SourceOfWord(2, "bye"), static_cast<int>(text.find("bye")));
  EXPECT_EQ(parsed.errors.nCount, 0);
}

TEST_F(NxssmlModule, BreaksAndMarksBecomeEngineTagsMappedToTheirElements) {
  const std::string text =
      "<speak>One<break time=\"500ms\"/>two <mark name=\"m1\"/>three<break strength=\"strong\"/>"
      "<break time=\"1.5s\"/></speak>";
  const Parsed& parsed = Parse(text);
  ASSERT_EQ(parsed.count, 1);
  // "500ms" and "1.5s" become the five-digit millisecond values 00500 and 01500, strength "strong"
  // becomes 00750, and the mark keeps its name.
  EXPECT_EQ(parsed.Text(0),
            "One<nxml_pause time=\"00500\"/>two <nxml_mark name=\"m1\"/>three<nxml_pause time=\"00750\"/>"
            "<nxml_pause time=\"01500\"/>");
  // find returns the first match, so the first pause tag must map to the first break element.
  EXPECT_EQ(parsed.SourceOfWord(0, "<nxml_pause"), static_cast<int>(text.find("<break")));
  EXPECT_EQ(parsed.SourceOfWord(0, "three"), static_cast<int>(text.find("three")));
  EXPECT_EQ(parsed.SourceOfWord(0, "two"), static_cast<int>(text.find("two")));
}

TEST_F(NxssmlModule, ConvertedTextAndDecodedEntitiesStillMapToTheirSourceBytes) {
  const std::string text = "<speak>gr\xc3\xbc\xc3\x9f dich &amp; w\xc3\xb6rld &#65;BC</speak>";
  const Parsed& parsed = Parse(text);
  ASSERT_EQ(parsed.count, 1);
  // Each two-byte UTF-8 letter becomes one Latin-1 byte, e.g. C3 BC gives 0xC0 + 0x3C = 0xFC;
  // "&amp;" and "&#65;" decode to "&" and "A".
  EXPECT_EQ(parsed.Text(0), "gr\xfc\xdf dich & w\xf6rld ABC");
  EXPECT_EQ(parsed.SourceOfWord(0, "dich"), static_cast<int>(text.find("dich")));
  EXPECT_EQ(parsed.SourceOfWord(0, "w\xf6rld"), static_cast<int>(text.find("w\xc3\xb6rld")));
  // "rld" follows the two-byte letter, so it lands on its own source byte only if the converter's
  // map is applied.
  EXPECT_EQ(parsed.SourceOfWord(0, "rld"), static_cast<int>(text.find("rld")));
  // A decoded entity maps to the start of its reference.
  EXPECT_EQ(parsed.SourceOfWord(0, "&"), static_cast<int>(text.find("&amp;")));
  EXPECT_EQ(parsed.SourceOfWord(0, "BC"), static_cast<int>(text.find("BC")));
}

TEST_F(NxssmlModule, BrokenSsmlFailsWithFatalEntriesAtTheirLineAndColumn) {
  struct Case {
    const char* text;
    int line;
    int column;
  };
  // A mismatched end tag is reported at its name. In the first case "</speak>" begins at column
  // 27, so the name is at 29. In the last case "<p>" is still open when "</speak>" arrives at
  // column 14, so the name is at 16.
  const Case cases[] = {
      {"<speak>\n  <voice name=\"tone\">Hello</speak>", 2, 29},
      {"<speak>ok\n<break time=\"soon\"/></speak>", 2, 1},
      {"<speak><prosody volume=\"very\">x</prosody></speak>", 1, 8},
      {"<speak>a <p>b</speak> c", 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed& parsed = Parse(c.text);
    EXPECT_EQ(parsed.count, 0);
    ASSERT_GE(parsed.errors.nCount, 1);
    const NXSSML_ERROR_ENTRY& entry = parsed.errors.entries[0];
    EXPECT_NE(entry.nSeverity, NXSSML_SEVERITY_RECOVERED);
    EXPECT_EQ(entry.nLine, c.line);
    EXPECT_EQ(entry.nColumn, c.column);
    EXPECT_GT(std::strlen(entry.szMessage), 0u);
  }
}

TEST_F(NxssmlModule, PlainTextWithStrayCharactersIsSpokenWithRecoveredWarnings) {
  // Text without markup: each "<" and "&" that cannot start markup or a known reference is a
  // recovered stray character. There are five here: the "<" at column 6, both bytes of "&&", the
  // "<" of "x<y" and the "&" of "&nbsp;".
  const std::string text = "if a < b && c then x<y; &nbsp; done";
  const Parsed& parsed = Parse(text);
  ASSERT_EQ(parsed.count, 1);
  // "<" is replaced by another byte, while "&" stays as it is.
  EXPECT_EQ(parsed.Text(0), "if a \x8B b && c then x\x8By; &nbsp; done") << "engines would skip a \"<\" as a tag";
  ASSERT_EQ(parsed.errors.nCount, 5);
  for (int i = 0; i < parsed.errors.nCount; ++i) {
    EXPECT_EQ(parsed.errors.entries[i].nSeverity, NXSSML_SEVERITY_RECOVERED);
    EXPECT_EQ(parsed.errors.entries[i].nCode, NXSSML_ERR_STRAY_CHARACTER);
  }
  EXPECT_EQ(parsed.errors.entries[0].nColumn, 6);
  EXPECT_EQ(parsed.SourceOfWord(0, "done"), static_cast<int>(text.find("done")));
  EXPECT_EQ(parsed.SourceOfWord(0, "c then"), static_cast<int>(text.find("c then")));
}

TEST_F(NxssmlModule, TensOfThousandsOfStrayCharactersAreSpokenWithWordsMappedToTheSource) {
  std::string text;
  // Builds 40000 three-byte units, each holding one stray character, and then a last line; the
  // stray character of unit i sits at column 3i + 2.
  for (int i = 0; i < 40000; ++i) text += i % 2 == 0 ? "a< " : "b& ";
  text += "\nlast words";
  const Parsed& parsed = Parse(text);
  ASSERT_EQ(parsed.count, 1);
  EXPECT_EQ(parsed.SourceOfWord(0, "last"), static_cast<int>(text.find("last")));
  EXPECT_EQ(parsed.SourceOfWord(0, "words"), static_cast<int>(text.find("words")));
  // The search starts at half the text, so the probed unit lies deep among the escapes.
  const std::size_t middle = parsed.Text(0).find("a\x8B ", parsed.Text(0).size() / 2);
  ASSERT_NE(middle, std::string::npos);
  // Here the segment text lines up byte for byte with the source, so parsed index middle + 2 must
  // map back to source offset middle + 2.
  EXPECT_EQ(parsed.Source(parsed.segments->pnTextOffset[0] + static_cast<int>(middle) + 2),
            static_cast<int>(middle) + 2);
  // Warnings stop at NXSSML_MAX_ERRORS. The last entry kept belongs to unit NXSSML_MAX_ERRORS - 1,
  // at column 3 * (NXSSML_MAX_ERRORS - 1) + 2.
  ASSERT_EQ(parsed.errors.nCount, NXSSML_MAX_ERRORS);
  EXPECT_EQ(parsed.errors.entries[NXSSML_MAX_ERRORS - 1].nColumn, 3 * (NXSSML_MAX_ERRORS - 1) + 2);
}

// Says "stop" from its `after`-th question on, counting the questions.
struct AbortAfter {
  int after;
  int asked = 0;
  // Returns 1 once the call count reaches after and 0 before that; with after = 3, the third call
  // is the first to return 1.
  static int Check(void* user) {
    auto* self = static_cast<AbortAfter*>(user);
    return ++self->asked >= self->after ? 1 : 0;
  }
};

TEST_F(NxssmlModule, AnAbortCheckEndsALongParseWheneverItSaysSoAndIsAskedNoMoreOnceRemoved) {
  std::string text = "<speak>";
  for (int i = 0; i < 40000; ++i) text += "x &amp; y ";
  text += "</speak>";
  // A check that never says stop counts how often a full parse asks, and that count sets the abort
  // points below.
  AbortAfter never{1 << 30};
  module_.set_abort_check(&AbortAfter::Check, &never);
  EXPECT_EQ(Parse(text).count, 1);
  module_.set_abort_check(nullptr, nullptr);
  // The count is taken before the second parse, so any question asked after removal would show as
  // a difference.
  const int questions = never.asked;
  ASSERT_GT(questions, 2) << "a long parse is asked more than once";
  EXPECT_EQ(Parse(text).count, 1);
  EXPECT_EQ(never.asked, questions) << "asked after the check was removed";

  // At the first question, in the middle and at the last (the last piece
  // of the document for expat).
  for (const int after : {1, questions / 2, questions}) {
    SCOPED_TRACE(after);
    AbortAfter abort{after};
    module_.set_abort_check(&AbortAfter::Check, &abort);
    const Parsed& parsed = Parse(text);
    module_.set_abort_check(nullptr, nullptr);
    EXPECT_EQ(parsed.count, 0);
    // Once the check returns 1 it must not be asked again.
    EXPECT_EQ(abort.asked, after) << "asked on after the parse was told to stop";
    ASSERT_EQ(parsed.errors.nCount, 1);
    EXPECT_EQ(parsed.errors.entries[0].nCode, NXSSML_ERR_ABORTED);
    EXPECT_NE(parsed.errors.entries[0].nSeverity, NXSSML_SEVERITY_RECOVERED);
  }
}

TEST_F(NxssmlModule, AFatalErrorBehindTheWarningsIsPlacedOnItsOwnLine) {
  const Parsed& parsed = Parse("<p>\na < b </s>\n& c");
  EXPECT_EQ(parsed.count, 0);
  ASSERT_EQ(parsed.errors.nCount, 3);
  EXPECT_EQ(parsed.errors.entries[1].nLine, 3);
  const NXSSML_ERROR_ENTRY& fatal = parsed.errors.entries[2];
  EXPECT_NE(fatal.nSeverity, NXSSML_SEVERITY_RECOVERED);
  EXPECT_EQ(fatal.nLine, 2);
  EXPECT_EQ(fatal.nColumn, 9) << "a mismatched end tag is placed at its name";
}

TEST_F(NxssmlModule, RecoverableProblemsWarnAndTheTextIsStillSpoken) {
  const Parsed& parsed = Parse(
      "<speak><voice name=\"nobody\">a</voice> <foo>b</foo> <prosody rate=\"fast\" volume=\"soft\">c</prosody>"
      " <voice name=\"tone_effect3\">d</voice> <sub alias=\"World Wide Web\">WWW</sub></speak>");
  // "nobody" is unknown and falls back to the default voice, so "a", "b" and "c" share segment 0.
  // The unknown foo element and the ignored prosody attributes keep their text, and in the last
  // segment the alias replaces "WWW" under the speak element.
  ASSERT_EQ(parsed.count, 3);
  EXPECT_EQ(parsed.Text(0), "a  b c ");
  EXPECT_EQ(parsed.Speaker(1), "tone_effect3");
  EXPECT_NE(std::strstr(parsed.segments->ppElement[1], "_effect"), nullptr);
  EXPECT_EQ(parsed.Text(1), "d ");
  EXPECT_EQ(parsed.Text(2), " World Wide Web");
  EXPECT_STREQ(parsed.segments->ppElement[2], "speak");
  std::vector<int> codes;
  for (int i = 0; i < parsed.errors.nCount; ++i) {
    EXPECT_EQ(parsed.errors.entries[i].nSeverity, NXSSML_SEVERITY_RECOVERED);
    codes.push_back(parsed.errors.entries[i].nCode);
  }
  // Only these three warnings appear, in document order; the effect voice and sub add none.
  EXPECT_EQ(codes, (std::vector<int>{NXSSML_ERR_UNKNOWN_VOICE, NXSSML_ERR_UNKNOWN_ELEMENT, NXSSML_ERR_IGNORED_PROSODY}));
}

TEST_F(NxssmlModule, AFatalEntryIsKeptWhenWarningsFillTheBlock) {
  std::string text = "<speak>";
  // Twelve unknown elements each add a warning before the bad break time.
  for (int i = 0; i < 12; ++i) text += "<foo>x</foo>";
  text += "<break time=\"x\"/></speak>";
  const Parsed& parsed = Parse(text);
  EXPECT_EQ(parsed.count, 0);
  ASSERT_EQ(parsed.errors.nCount, NXSSML_MAX_ERRORS);
  // The fatal entry takes the last slot even when warnings got there first.
  EXPECT_EQ(parsed.errors.entries[NXSSML_MAX_ERRORS - 1].nCode, NXSSML_ERR_BAD_ATTRIBUTE);
}

TEST_F(NxssmlModule, AudioIsHandedOverAsATemporaryCopyAndTheCallersFileStays) {
  TempDir scratch;
  const fs::path temp = scratch.path() / "tmp";
  fs::create_directories(temp);
  // Points the temp-folder environment at a directory the test owns, so the copy can be found and
  // checked.
  ScopedTempFolderEnv tmpdir(temp.string());
  const fs::path original = scratch.path() / "clip.wav";
  std::ofstream(original, std::ios::binary) << "RIFF-not-really-but-bytes";
  // The first audio element names a readable file and the second names a missing one.
  const std::string text = "<speak>before <audio src=\"" + original.string() + "\">fallback</audio> after" +
                           "<audio src=\"" + (scratch.path() / "missing.wav").string() + "\">instead</audio></speak>";
  const Parsed& parsed = Parse(text);
  // Segment 0 holds the text before, segment 1 the audio, and segment 2 the text after plus the
  // missing file's fallback; the readable file's own fallback is not spoken.
  ASSERT_EQ(parsed.count, 3);
  EXPECT_EQ(parsed.Text(0), "before ");
  EXPECT_STREQ(parsed.segments->ppElement[1], "audio");
  EXPECT_EQ(parsed.segments->pnTypeCode[1], NXSSML_TYPE_FILE);
  EXPECT_EQ(parsed.segments->pbTemporary[1], 1);
  // The text of an audio segment is the path of its copy.
  const fs::path copy = parsed.Text(1);
  EXPECT_EQ(copy.parent_path(), temp);
  EXPECT_EQ(copy.extension(), ".wav");
  // The copy has the same size as the caller's file, which stays in place.
  EXPECT_EQ(fs::file_size(copy), fs::file_size(original));
  EXPECT_EQ(parsed.Text(2), " after instead");
  // The audio segment maps to its audio element in the source.
  EXPECT_EQ(parsed.Source(parsed.segments->pnTextOffset[1]), static_cast<int>(text.find("<audio")));
  ASSERT_EQ(parsed.errors.nCount, 1);
  EXPECT_EQ(parsed.errors.entries[0].nCode, NXSSML_ERR_AUDIO_UNREADABLE);
  // The test removes the copy itself.
  fs::remove(copy);
}

}  // namespace
}  // namespace lorvane::test

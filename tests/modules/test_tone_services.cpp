// The tone engine's services beside synthesis: user dictionary and
// configuration slots, text analysis, the CSV parser, memory
// hooks and whole texts to files.
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {
namespace {

// The English module is loaded into a fresh data root for each test. Unlike the object tests, no
// pause settings are changed here.
class ToneServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, root_.str().c_str(), ""), 0);
  }
  void TearDown() override { TONE_ENTRY(eng_, UNLOADTTS)(0); }

  // The two-call protocol: the size, then a fill of exactly that size.
  template <typename Call>
  std::string TwoCalls(Call call) {
    // If the size call never sets length, it stays -1, and std::max turns that into an empty
    // string instead of a negative size.
    int length = -1;
    EXPECT_EQ(call(nullptr, &length, -1), 1);
    // The string is exactly length characters long. The exact comparisons below therefore require
    // the reported length to count the text without a terminator.
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    // State 1 marks the fill call, and the same length tells the engine how much room there is.
    EXPECT_EQ(call(text.data(), &length, 1), 1);
    return text;
  }

  // Reads the whole file as bytes; a missing file reads as an empty string.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const ToneModule& eng_ = ToneModule::Open(LORVANE_TONE_ENG_LIB, "ENG");
  TempDir root_;
};

// ---------------------------------------------------------------------------
// User dictionaries and configurations

TEST_F(ToneServicesTest, DictionarySlotsFollowTheLoadRules) {
  const std::string file = root_.Write("user.csv", "word\tWORD\n").string();
  const std::string config = root_.Write("user.cfg", "word_gap_ms = 5\n").string();
  const std::string missing = root_.str() + "/missing.csv";
  const auto load = TONE_ENTRY(eng_, LOAD_UserDict);
  const auto unload = TONE_ENTRY(eng_, UNLOAD_UserDict);
  const auto loadExt = TONE_ENTRY(eng_, LOAD_UserDict_EXT);
  const auto loadConfig = TONE_ENTRY(eng_, LOAD_UserConfig);
  const auto unloadConfig = TONE_ENTRY(eng_, UNLOAD_UserConfig);
  const char buffer[] = "word\tWORD\n";
  // A braced list is evaluated left to right, so the calls run in the listed order. They load slot
  // 5, find it busy, unload it, then find it empty. Every call runs before any result is checked.
  struct Step {
    const char* what;
    int result;
    int expected;
  };
  // Slots 1024 and -1 are refused as slot errors, and a directory as a file error. Configuration
  // slot 5 loads while dictionary slot 5 is occupied, so the two tables are separate.
  const Step kSteps[] = {
      {"load slot 5", load(5, file.c_str()), TONE_DICT_OK},
      {"load slot 5 again", load(5, file.c_str()), TONE_DICT_ERR_BUSY},
      {"missing file", load(6, missing.c_str()), TONE_DICT_ERR_FILE},
      {"a directory", load(6, root_.str().c_str()), TONE_DICT_ERR_FILE},
      {"slot 1024", load(1024, file.c_str()), TONE_DICT_ERR_SLOT},
      {"slot -1", load(-1, file.c_str()), TONE_DICT_ERR_SLOT},
      {"no path, no buffer", loadExt(7, nullptr, nullptr, 0), TONE_DICT_ERR_OTHER},
      {"buffer without path", loadExt(7, nullptr, buffer, sizeof buffer), TONE_DICT_OK},
      {"config table is its own", loadConfig(5, config.c_str()), TONE_DICT_OK},
      {"unload slot 5", unload(5), TONE_DICT_OK},
      {"unload slot 5 again", unload(5), TONE_DICT_ERR_SLOT},
      {"reload slot 5", load(5, file.c_str()), TONE_DICT_OK},
      {"unload the ext slot", TONE_ENTRY(eng_, UNLOAD_UserDict_EXT)(7), TONE_DICT_OK},
      {"unload slot 5", unload(5), TONE_DICT_OK},
      {"unload config 5", unloadConfig(5), TONE_DICT_OK},
      {"unload config 5 again", unloadConfig(5), TONE_DICT_ERR_SLOT},
  };
  // Checking after all calls have run means one failed step does not stop the later ones, and each
  // message names its step.
  for (const Step& step : kSteps) EXPECT_EQ(step.result, step.expected) << step.what;
}

TEST_F(ToneServicesTest, DictionaryLimitsAndEntryChecks) {
  const auto limit = TONE_ENTRY(eng_, GetUserDictLimit);
  // Ids 0 to 2 give the slot count and the longest source and target. Any other id is unsupported.
  EXPECT_EQ(limit(0), TONE_USER_SLOTS);
  EXPECT_EQ(limit(1), TONE_USERDICT_MAX_SOURCE);
  EXPECT_EQ(limit(2), TONE_USERDICT_MAX_TARGET);
  EXPECT_EQ(limit(3), TONE_ERR_UNSUPPORTED);
  // The absolute default name is the data root followed by the relative name.
  EXPECT_EQ(std::string(TONE_ENTRY(eng_, GetDefUserDictAbsoluteName)()), root_.str() + "/tone_user.csv");
  EXPECT_STREQ(TONE_ENTRY(eng_, GetDefUserDictRelativeName)(), "tone_user.csv");

  // A source of exactly the maximum length passes, one more byte fails, and an empty one fails
  // too, so valid lengths run from 1 to the maximum.
  const std::string longest(TONE_USERDICT_MAX_SOURCE, 's');
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_SourceLen)(longest.c_str()), 1);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_SourceLen)((longest + "s").c_str()), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_SourceLen)(""), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_TargetNorm)("fine text"), 1);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_TargetNorm)("a <tag>"), 0);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_TargetPhon)("HE|LO"), 1);
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_TargetPhon)("HE1LO"), 0);
  // Null is an argument error, not a plain 0 for an invalid entry.
  EXPECT_EQ(TONE_ENTRY(eng_, CheckUserDict_TargetPhon)(nullptr), TONE_ERR_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Text analysis

TEST_F(ToneServicesTest, TextQueriesFollowTheTwoCallProtocol) {
  // Each result below shows that the mark tag is dropped and that the tab separates words like a
  // space.
  const char* text = "Hello <nxml_mark name=\"m\"/> big\tworld.";
  const auto phoneme = TONE_ENTRY(eng_, TextToPhoneme);
  const auto pron = TONE_ENTRY(eng_, TextToPron);
  const auto transcription = TONE_ENTRY(eng_, TextToTranscription);
  const auto stream = TONE_ENTRY(eng_, TextToTranscriptionStream);
  const auto ruby = TONE_ENTRY(eng_, TextToRuby);
  // The last argument chooses the output form: 0 writes words joined by '|', 2 writes numbers each
  // ended by ';', and 1 writes '&#x' entities.
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return phoneme(text, b, n, s, -1, -1, -1, -1, 0, 0); }),
            "HELLO|BIG|WORLD.");
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return phoneme(text, b, n, s, -1, -1, -1, -1, 0, 2); }),
            "72;69;76;76;79;124;66;73;71;124;87;79;82;76;68;46;");
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return phoneme("Hi", b, n, s, -1, -1, -1, -1, 0, 1); }),
            "&#x0048;&#x0049;");
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return pron(text, b, n, s, 0, 0, 0); }), "hello big world.");
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return transcription(text, b, n, s, -1, -1, -1, -1, 0, 0); }),
            "HELLO|BIG|WORLD.");
  // The stream query takes one extra argument before the prosody values and gives the same result
  // as the plain transcription.
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return stream(text, b, n, s, 5, -1, -1, -1, -1, 0, 0); }),
            "HELLO|BIG|WORLD.");
  EXPECT_EQ(TwoCalls([&](char* b, int* n, int s) { return ruby("ab Cd", b, n, s, 0, 0, 0, 0); }), "ab(AB) Cd(CD)");

  char small[4];
  int length = 4;
  // The text needs 16 characters, so a fill into 4 bytes must be refused without writing past
  // them.
  EXPECT_EQ(phoneme(text, small, &length, 1, -1, -1, -1, -1, 0, 0), TONE_ERR_BUFFER) << "never past the buffer";
  // Only -1 (size) and 1 (fill) are valid states; 2 is refused, and so is a null text.
  EXPECT_EQ(phoneme(text, small, &length, 2, -1, -1, -1, -1, 0, 0), TONE_ERR_ARGUMENT);
  EXPECT_EQ(phoneme(nullptr, small, &length, -1, -1, -1, -1, -1, 0, 0), TONE_ERR_ARGUMENT);
}

TEST_F(ToneServicesTest, SizeLessConversionsStayWithinTheirInput) {
  char out[32];
  // These calls take no output size. Filling the buffer with '#' first makes a missing terminator
  // show up in the string comparison.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(TONE_ENTRY(eng_, Pron2Kata)("abc d", out), 1);
  EXPECT_STREQ(out, "ABC D");
  char word[16], reading[16];
  // The input is split at the run of spaces: the first part is kept as it is and the second is
  // lowercased.
  EXPECT_EQ(TONE_ENTRY(eng_, Kata2WordPron)("WORD  ReAd", word, reading), 1);
  EXPECT_STREQ(word, "WORD");
  EXPECT_STREQ(reading, "read");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(TONE_ENTRY(eng_, TrsUserEntry)("two  words", out), 1);
  EXPECT_STREQ(out, "TWO|WORDS");
  char list[8];
  // "AB\nCD" needs 6 bytes with its terminator. "abc def" gives "ABC\nDEF", 7 characters plus the
  // terminator, so a 7-byte buffer is refused.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToMultiPronList)("ab cd", list, sizeof list, 0), 1);
  EXPECT_STREQ(list, "AB\nCD");
  EXPECT_EQ(TONE_ENTRY(eng_, TextToMultiPronList)("abc def", list, 7, 0), TONE_ERR_BUFFER);
  // This entry has no module suffix, so it is looked up by its bare name instead of through
  // TONE_ENTRY. The English module answers that it is unsupported.
  EXPECT_EQ(NX_GetPinyinActiveInfo_FUNC(eng_.Symbol("NX_GetPinyinActiveInfo"))("a", out), TONE_ERR_UNSUPPORTED);
}

TEST_F(ToneServicesTest, TextsToFiles) {
  const std::string textPath = root_.Write("in.txt", "One <b>two</b>.").string();
  const std::string out = root_.str() + "/out.txt";
  // Each call overwrites out.txt, and the file is read back straight after.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToPronFile)(textPath.c_str(), out.c_str()), 1);
  EXPECT_EQ(ReadFile(out), "one two .");
  EXPECT_EQ(TONE_ENTRY(eng_, TextToPronFile2)(textPath.c_str(), out.c_str()), 1);
  EXPECT_EQ(ReadFile(out), "ONE\nTWO\n.");
  // Unlike the other file calls, this one takes the text itself rather than a path to it.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToPhonemeFile)("a b", out.c_str(), -1, -1, -1, -1, 0, 2), 1);
  EXPECT_EQ(ReadFile(out), "65;124;66;");
  EXPECT_EQ(TONE_ENTRY(eng_, TextToPreprocessInfoFile)("x <t> Yz", out.c_str(), 0, 0), 1);
  EXPECT_EQ(ReadFile(out), "x Yz");
  // A missing input file gives TONE_ERR_FILE.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToPronFile)((root_.str() + "/none.txt").c_str(), out.c_str()), TONE_ERR_FILE);
}

TEST_F(ToneServicesTest, WholeTextToAWaveFileAndLipSyncLogs) {
  const std::string wave = root_.str() + "/out.wav";
  ASSERT_EQ(TONE_ENTRY(eng_, TextToFile)("Hello world.", wave.c_str(), 0, -1, -1, -1, -1, 0, 0), 1);
  const std::string bytes = ReadFile(wave);
  // 44 header bytes plus 3742 16-bit samples is 44 + 7484 = 7528 bytes.
  ASSERT_EQ(bytes.size(), 44u + 3742u * 2);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  uint32_t rate = 0, dataBytes = 0;
  // In the standard 44-byte RIFF/WAVE header, offset 24 holds the sample rate and offset 40 the
  // size of the data chunk.
  std::memcpy(&rate, bytes.data() + 24, 4);
  std::memcpy(&dataBytes, bytes.data() + 40, 4);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(dataBytes, 3742u * 2);

  const std::string log = root_.str() + "/lips.log";
  ASSERT_EQ(TONE_ENTRY(eng_, TextToLipSyncLog)("Hi yo.", log.c_str(), 0, -1, -1, -1, -1, 0, 0), 1);
  // One line per word. The second line starts at sample 550, where the first ends. "0 2" and "3 6"
  // are the byte ranges of "Hi" and "yo." in the text.
  EXPECT_EQ(ReadFile(log), "0 550 0 2 72,105\n550 2422 3 6 121,111,46\n");
  // With 1 as the last argument the words are written as uppercase text. An unknown form such as 7
  // is an argument error.
  ASSERT_EQ(TONE_ENTRY(eng_, TextToSampaLipSyncLog)("Hi yo.", log.c_str(), 0, -1, -1, -1, -1, 0, 0, 1), 1);
  EXPECT_EQ(ReadFile(log), "0 550 0 2 HI\n550 2422 3 6 YO.\n");
  EXPECT_EQ(TONE_ENTRY(eng_, TextToSampaLipSyncLog)("Hi", log.c_str(), 0, -1, -1, -1, -1, 0, 0, 7), TONE_ERR_ARGUMENT);
}

// ---------------------------------------------------------------------------
// CSV parser

TEST_F(ToneServicesTest, CsvParserSplitsQuotesAndJoins) {
  // Every parser made by Init is released by Exit.
  void* parser = TONE_ENTRY(eng_, CsvParser_Init)();
  ASSERT_NE(parser, nullptr);
  const auto parse = TONE_ENTRY(eng_, CsvParser_Parsing);
  const auto field = TONE_ENTRY(eng_, CsvParser_GetField);
  // The quoted comma stays inside the second field and the doubled quote becomes one quote. The
  // trailing comma makes an empty fourth field, and the CRLF adds no field. A length of -1 reads
  // to the terminator.
  ASSERT_EQ(parse(parser, "a,\"b,c\",\"d\"\"e\",\r\n", -1), 4);
  EXPECT_EQ(TONE_ENTRY(eng_, CsvParser_GetNfields)(parser), 4);
  const char* expected[] = {"a", "b,c", "d\"e", ""};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(field(parser, i), expected[i]) << i;
  // An index past the last field gives null.
  EXPECT_EQ(field(parser, 4), nullptr);

  char line[32];
  // The return is the joined length without terminator: 1 + 1 + 5 + 1 + 6 + 1 = 15. Fields holding
  // a comma or a quote are quoted, and inner quotes are doubled.
  EXPECT_EQ(TONE_ENTRY(eng_, CsvParser_MakeCsv)(expected, 4, line, sizeof line), 15);
  EXPECT_STREQ(line, "a,\"b,c\",\"d\"\"e\",");
  // A 15-byte buffer has no room for the terminator, so MakeCsv refuses.
  EXPECT_EQ(TONE_ENTRY(eng_, CsvParser_MakeCsv)(expected, 4, line, 15), TONE_ERR_BUFFER);

  // An unclosed quote is an error, and the fields of the previous parse are cleared.
  EXPECT_EQ(parse(parser, "x,\"open", -1), TONE_ERR_ARGUMENT);
  EXPECT_EQ(TONE_ENTRY(eng_, CsvParser_GetNfields)(parser), 0) << "a failed parse leaves no fields";
  EXPECT_EQ(parse(parser, "\"a\"b", -1), TONE_ERR_ARGUMENT);
  // Length 7 limits the input to "one,two", which gives two fields.
  EXPECT_EQ(parse(parser, "one,two,three", 7), 2) << "the length bounds the line";
  EXPECT_STREQ(field(parser, 1), "two");
  TONE_ENTRY(eng_, CsvParser_Exit)(parser);

  const auto isCsv = TONE_ENTRY(eng_, CsvParser_IsCsv);
  // IsCsv gives 1 when the separator appears outside quotes and 0 when it only appears inside them
  // or a quote is left open. A separator of 0 is an argument error.
  EXPECT_EQ(isCsv("a;b", -1, ';'), 1);
  EXPECT_EQ(isCsv("\"a;b\"", -1, ';'), 0);
  EXPECT_EQ(isCsv("a,\"b", -1, ','), 0);
  EXPECT_EQ(isCsv("a,b", -1, 0), TONE_ERR_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Memory hooks

struct HookCounts {
  int allocations = 0;
  int releases = 0;
};
// Global because the hooks are plain function pointers with nowhere to carry a counter.
HookCounts g_hooks;

void* CountingAllocate(size_t size) {
  ++g_hooks.allocations;
  return std::malloc(size);
}
void CountingRelease(void* pointer) {
  ++g_hooks.releases;
  std::free(pointer);
}
// Resizes are not counted; the test checks only allocations and releases.
void* CountingResize(void* pointer, size_t size) { return std::realloc(pointer, size); }

TEST_F(ToneServicesTest, HandedOutObjectsComeFromTheHooksAndGoBackToThem) {
  const auto setHooks = TONE_ENTRY(eng_, SetMemoryFuncPtr);
  // Reset because g_hooks outlives each test.
  g_hooks = {};
  setHooks(CountingAllocate, CountingRelease, CountingResize);
  void* sync = TONE_ENTRY(eng_, AllocSyncInfo_New)();
  void* gpc = TONE_ENTRY(eng_, AllocGPC)(1, 8, "hooked");
  void* parser = TONE_ENTRY(eng_, CsvParser_Init)();
  void* ruby = TONE_ENTRY(eng_, AllocRubyWord)(3);
  // Four objects are made after the hooks are installed, and four allocations are counted.
  EXPECT_EQ(g_hooks.allocations, 4);
  // Null hooks restore the engine's own allocation, so plain is made without CountingAllocate.
  setHooks(nullptr, nullptr, nullptr);
  void* plain = TONE_ENTRY(eng_, AllocSyncInfo_New)();
  EXPECT_EQ(g_hooks.allocations, 4) << "hooks removed";

  TONE_ENTRY(eng_, FreeSyncInfo_New)(sync);
  TONE_ENTRY(eng_, FreeGPC)(gpc);
  TONE_ENTRY(eng_, CsvParser_Exit)(parser);
  TONE_ENTRY(eng_, FreeRubyWord)(ruby);
  TONE_ENTRY(eng_, FreeSyncInfo_New)(plain);
  // The hooks are gone by now, yet the four hooked objects still go back through CountingRelease,
  // while plain does not.
  EXPECT_EQ(g_hooks.releases, 4) << "each object goes back to the allocator that made it";
}

}  // namespace
}  // namespace lorvane::test

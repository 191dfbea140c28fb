// Lexicon rules on their own: the file format with its messages, rule order,
// the global replace with its escapes and empty matches, markup protection,
// the bound on growth, and the record that leads rewritten positions back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "lexicon/nxlex_cache.h"
#include "lexicon/nxlex_parse.h"
#include "lexicon/nxlex_replace.h"
#include "lexicon/nxlex_rewrite_text.h"

namespace lorvane::test {
namespace {

struct Parsed {
  int result;
  std::string message;
  NxlexRuleSet rules;
};

// With from_file true the 511-byte line limit of files applies; false parses a buffer, which has
// no such limit.
Parsed Parse(const std::string& lexicon, bool from_file = true) {
  Parsed parsed;
  NxlexParseError error{};
  parsed.result = nxlex_parse(lexicon.data(), lexicon.size(), from_file, parsed.rules, error);
  parsed.message = error.szMessage;
  return parsed;
}

struct Rewritten {
  int result;
  std::string text;
  int failed_rule;
  std::vector<NXLEX_RANGE> ranges;
};

// Starts from the source text, so a rewrite that hands back no record leaves the text as it was.
Rewritten Rewrite(const std::string& lexicon, const std::string& text) {
  const Parsed parsed = Parse(lexicon);
  EXPECT_GE(parsed.result, 0) << parsed.message;
  Rewritten rewritten{0, text, -1, {}};
  NXLEX_REWRITE* record = nullptr;
  // The result counts replacements, 0 when nothing matched; on failure it is an NXLEX_APPLY code
  // and failed_rule gets the index of the rule that failed.
  rewritten.result = nxlex_rewrite_text(parsed.rules, text.data(), static_cast<int>(text.size()), &record,
                                        &rewritten.failed_rule);
  if (record != nullptr) {
    rewritten.text.assign(record->pText, record->nLength);
    // The record holds one range per byte of the rewritten text, nLength of them.
    rewritten.ranges.assign(record->pRanges, record->pRanges + record->nLength);
    // The record is what maps positions back; its text must be the result.
    EXPECT_EQ(static_cast<int>(std::string(record->pText).size()), record->nLength);
  }
  nxlex_rewrite_free(record);
  return rewritten;
}

TEST(LexiconFormat, RejectsFaultyLinesWithTheirCodeAndMessage) {
  struct Case {
    std::string line;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"a1 foo bar", NXLEX_ERROR_SYNTAX, "No column separator found in lexicon line"},
      {"a1\t", NXLEX_ERROR_SYNTAX, "Lexicon line ends after first column separator"},
      {"a1\tfoo", NXLEX_ERROR_SYNTAX, "Second column separator missing in lexicon line"},
      {"11\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Unexpected first character in lexicon line"},
      {"\xc3\xa4" "1\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Unexpected first character in lexicon line"},
      {"a\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing"},
      {"a-\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing"},
      {"a 1\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing"},
      {"a99999999999\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing"},
      {"a1x\tfoo\tbar", NXLEX_ERROR_SYNTAX, "Unexpected character after priority value in lexicon rule"},
      {"a1 \tfoo\tbar", NXLEX_ERROR_SYNTAX, "Unexpected character after priority value in lexicon rule"},
      {std::string("a1\tfo\0o\tbar", 11), NXLEX_ERROR_SYNTAX, "Unexpected NUL character in lexicon line"},
      {"a1\tfoo(\tbar", NXLEX_ERROR_PATTERN, "Error processing regular expression: missing )"},
      {"a1\t\xff\tbar", NXLEX_ERROR_PATTERN, "Error processing regular expression: invalid UTF-8 string"},
  };
  for (const Case& c : cases) {
    // A good rule before the faulty one is discarded with it.
    const Parsed parsed = Parse("a1\tgood\trule\n" + c.line + "\n");
    EXPECT_EQ(parsed.result, c.code) << c.line;
    EXPECT_EQ(parsed.message, c.message) << c.line;
    EXPECT_TRUE(parsed.rules.empty()) << c.line;
  }
}

TEST(LexiconFormat, LimitsFileLinesTo511BytesButNotBuffers) {
  // Three bytes of a1 and a tab, 506 x's, a tab and y make 511 bytes, the most a file line may
  // hold.
  const std::string line511 = "a1\t" + std::string(506, 'x') + "\ty";
  ASSERT_EQ(line511.size(), 511u);
  EXPECT_EQ(Parse(line511 + "\n").result, 1);
  // The limit counts the line without its CR LF, so 513 bytes with the line end still pass.
  EXPECT_EQ(Parse(line511 + "\r\n").result, 1) << "the line end is not part of the line";
  // One more y makes 512 bytes, one past the limit.
  const Parsed too_long = Parse(line511 + "y\n");
  EXPECT_EQ(too_long.result, NXLEX_ERROR_LINE_TOO_LONG);
  EXPECT_EQ(too_long.message, "Lexicon line too long");
  EXPECT_EQ(Parse("# " + std::string(600, 'c') + "\n").result, NXLEX_ERROR_LINE_TOO_LONG)
      << "a comment is a line like any other";
  EXPECT_EQ(Parse(line511 + "y\n", false).result, 1) << "buffers have no line limit";
}

TEST(LexiconFormat, SkipsCommentsAndEmptyLinesAndOrdersByPriority) {
  // Mixed line ends (CR LF, a lone CR, LF, and none at the end) each close a line; the comment and
  // the empty lines make no rules, leaving four.
  const Parsed parsed = Parse("# comment\r\n\r\nb5\tfive\t5\rA1\tone\t1\n\nc+1\tother\tx\na-2\tminus\t-2");
  ASSERT_EQ(parsed.result, 4) << parsed.message;
  // Sorted by priority -2, 1, 1, 5; the two rules of priority 1 keep their file order, A1 before
  // c+1, and the sign of c+1 is accepted.
  const std::vector<std::string> order = {"minus", "one", "other", "five"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(parsed.rules[i].pattern, order[i]);
  // A capital first letter, as in A1, makes a rule caseless; a lower-case one, as in c+1, does
  // not.
  EXPECT_TRUE(parsed.rules[1].caseless);
  EXPECT_FALSE(parsed.rules[2].caseless);
  EXPECT_EQ(parsed.rules[0].priority, -2);
}

TEST(LexiconRewrite, ReplacesEveryMatchInRuleOrder) {
  // The lower-case a keeps the rule case-sensitive, so FOO stays, while the foo inside food is
  // replaced.
  EXPECT_EQ(Rewrite("a1\tfoo\tbar", "foo food FOO").text, "bar bard FOO");
  EXPECT_EQ(Rewrite("A1\tfoo\tbar", "foo food FOO").text, "bar bard bar");
  EXPECT_EQ(Rewrite("A1\tfoo\tbar", "foo food FOO").result, 3);
  // Priority 1 runs first, so its output feeds priority 5 whatever the file order.
  EXPECT_EQ(Rewrite("a5\tbee\tsee\na1\tay\tbee", "ay").text, "see");
  EXPECT_EQ(Rewrite("a1\tay\tbee\na1\tbee\tsee", "ay").text, "see") << "equal priorities in file order";
  EXPECT_EQ(Rewrite("a1\tzzz\tq", "foo").result, 0) << "no match leaves the text alone";
  EXPECT_EQ(Rewrite("a1\tx\t", "axbxc").text, "abc") << "an empty replacement deletes";
  EXPECT_EQ(Rewrite("A1\tw\xc3\xb6rld\tworld", "W\xc3\x96RLD").text, "world") << "caseless beyond ASCII";
}

TEST(LexiconRewrite, ExpandsGroupsAndEscapes) {
  // \0 stands for the whole match, \1 and \2 for the groups in pattern order.
  EXPECT_EQ(Rewrite("a1\t(\\w+)@(\\w+)\t\\2 at \\1 [\\0]", "me@home").text, "home at me [me@home]");
  EXPECT_EQ(Rewrite("a1\tx\t1\\\\2\\n3\\r4\\t5", "x").text, "1\\2\n3\r4\t5");
  EXPECT_EQ(Rewrite("a1\tMr(s)?\\.\tMister\\1", "Mr. Mrs.").text, "Mister Misters")
      << "a group that took no part inserts nothing";
  struct Case {
    const char* lexicon;
    int code;
  };
  // A replacement fails on an unknown escape, a trailing backslash, a group the pattern lacks, or
  // bytes that are not UTF-8.
  const Case faults[] = {
      {"a1\tfoo\tb\\qr", NXLEX_APPLY_BAD_ESCAPE},
      {"a1\tfoo\tbar\\", NXLEX_APPLY_BAD_ESCAPE},
      {"a1\t(f)oo\t\\2", NXLEX_APPLY_BAD_GROUP},
      {"a1\tfoo\tb\xe4r", NXLEX_APPLY_BAD_UTF8},
  };
  for (const Case& c : faults) {
    // Rule a0 sorts first and matches food; rule 1 then fails, and the index reported is its place
    // in the sorted order.
    const Rewritten rewritten = Rewrite(std::string("a0\tfood\tmeal\n") + c.lexicon, "foo food");
    EXPECT_EQ(rewritten.result, c.code) << c.lexicon;
    EXPECT_EQ(rewritten.failed_rule, 1) << c.lexicon;
    EXPECT_EQ(rewritten.text, "foo food") << "a failed rewrite gives nothing back: " << c.lexicon;
  }
  // This rule's bad escape is never read, because zzz matches nothing, so the result is 0 and not
  // an error.
  EXPECT_EQ(Rewrite("a1\tzzz\tb\\qr", "foo").result, 0) << "escapes are only read for a match";
}

TEST(LexiconRewrite, EmptyMatchesStepOverWholeCharacters) {
  // x* matches empty before each character and at the end, so three characters get four dashes.
  EXPECT_EQ(Rewrite("a1\tx*\t-", "abc").text, "-a-b-c-");
  // Tracing axxb: the empty match at 0 gives -, xx is one match giving -, the empty match just
  // before b gives another, and the end a last one.
  EXPECT_EQ(Rewrite("a1\tx*\t-", "axxb").text, "-a--b-") << "as Perl: an empty match right after a match";
  // After an empty match the search moves on by a whole multibyte character, so the bars never
  // fall between its bytes.
  EXPECT_EQ(Rewrite("a1\t\t|", "\xc3\xb6\xe2\x82\xac").text, "|\xc3\xb6|\xe2\x82\xac|");
  EXPECT_EQ(Rewrite("a1\t^\t> ", "line").text, "> line");
}

TEST(LexiconRewrite, RefusesTextThatIsNotUtf8WholeWithoutReadingPastIt) {
  // Each text ends in a sequence PCRE may not be handed unchecked: a byte
  // that starts no character, an overlong form, a surrogate, a cut lead.
  const char* const texts[] = {"one wp\xff", "a\xc0\x80", "a\xed\xa0\x80", "ab\xe2\x82"};
  for (const char* text : texts) {
    // zzz matches nothing, yet rule 0 already reports the bad text: the check does not wait for a
    // match.
    const Rewritten rewritten = Rewrite("a0\tzzz\tq\na1\t[^<]\tsign", text);
    EXPECT_EQ(rewritten.result, NXLEX_APPLY_BAD_UTF8) << text;
    EXPECT_EQ(rewritten.failed_rule, 0) << "the first rule finds it: " << text;
    EXPECT_EQ(rewritten.text, text) << "the text is left as it was";
  }
}

TEST(LexiconRewrite, BoundsGrowthInsteadOfRunningAway) {
  std::string lexicon;
  for (int i = 0; i < 12; ++i) lexicon += "a1\t\tab\n";  // each rule triples the text
  // Each rule inserts ab at all n+1 positions, so n bytes become 3n+2: 15 bytes grow to 47, 143,
  // 431 and past eight million after twelve rules.
  const Rewritten rewritten = Rewrite(lexicon, "some words here");
  EXPECT_EQ(rewritten.result, NXLEX_APPLY_TOO_LONG);
  EXPECT_EQ(rewritten.text, "some words here");
  // At least the first rule's 47 bytes fit, so the failing rule has an index above 0.
  EXPECT_GT(rewritten.failed_rule, 0) << "the early rules fit";
  // 200 x's each become 16 y's, giving 3200 bytes, which the bound still allows.
  const std::string fits = Rewrite("a1\tx\t" + std::string(16, 'y'), std::string(200, 'x')).text;
  EXPECT_EQ(fits.size(), 3200u) << "growing by 16 times stays within the bound";
}

TEST(LexiconMarkup, TagsAreNeverRewrittenAndComeBackInOrder) {
  // The mark's name attribute and the tag <foo> are left as they are; only the foo between the
  // tags becomes bar.
  EXPECT_EQ(Rewrite("a1\tfoo\tbar", "<nxml_mark name=\"foo\"/>foo<foo>").text, "<nxml_mark name=\"foo\"/>bar<foo>");
  EXPECT_EQ(Rewrite("a1\ta\tb", "a<b a>").text, "b<b a>");
  // Rules see the text around tags joined; a replacement across tags puts
  // them behind its text, in their order.
  EXPECT_EQ(Rewrite("a1\tfoobarbaz\tX", "foo<m1/>bar<m2/>baz!").text, "X<m1/><m2/>!");
  EXPECT_EQ(Rewrite("a1\t(foo)(bar)\t\\2\\1", "foo<m/>bar").text, "<m/>barfoo");
  // $ matches at the end of the joined text, so the dot goes before the closing tag.
  EXPECT_EQ(Rewrite("a1\t$\t.", "end<m/>").text, "end.<m/>");
  const Rewritten unclosed = Rewrite("a1\tfoo\tbar", "foo <nxml_mark name=\"x\"");
  EXPECT_EQ(unclosed.result, NXLEX_APPLY_UNCLOSED_TAG);
  EXPECT_EQ(Rewrite("a1\tfoo\tbar", "foo > foo").text, "bar > bar") << "a lone > is text";
}

TEST(LexiconRecord, LeadsRewrittenPositionsBackToTheSource) {
  const std::string source = "Dr <m/>Smith and Dr Who";
  const Parsed parsed = Parse("a1\tDr\tDoctor");
  NXLEX_REWRITE* record = nullptr;
  int failed = 0;
  ASSERT_EQ(nxlex_rewrite_text(parsed.rules, source.data(), static_cast<int>(source.size()), &record, &failed), 2);
  const std::string rewritten(record->pText, record->nLength);
  ASSERT_EQ(rewritten, "Doctor <m/>Smith and Doctor Who");
  // Each of these is untouched and maps to its source start: Smith at 11 in the rewritten text,
  // after 4 added bytes, leads back to 7, and <m/> from 7 to 3.
  for (const char* word : {"Smith", "and", "Who", "<m/>"}) {
    int position = static_cast<int>(rewritten.find(word));
    ASSERT_TRUE(nxlex_rewrite_map(*record, &position));
    EXPECT_EQ(position, static_cast<int>(source.find(word))) << word;
  }
  // The second Doctor spans 21 to 27 in the rewritten text; its ends map to 17 and 19, the Dr it
  // replaced.
  int start = static_cast<int>(rewritten.rfind("Doctor"));
  int end = start + 6;
  ASSERT_TRUE(nxlex_rewrite_map(*record, &start) && nxlex_rewrite_map(*record, &end));
  EXPECT_EQ(source.substr(start, end - start), "Dr") << "a replaced word covers its source";
  int text_end = record->nLength;
  ASSERT_TRUE(nxlex_rewrite_map(*record, &text_end));
  EXPECT_EQ(text_end, static_cast<int>(source.size()));
  int inside = static_cast<int>(rewritten.find("tor <m/>"));  // in "Doctor": no word ends there
  ASSERT_TRUE(nxlex_rewrite_map(*record, &inside));
  // Position 3 lies inside the first Doctor and leads back to 0, the start of the Dr it came from.
  EXPECT_EQ(inside, 0);
  int outside = record->nLength + 1;
  // 32 lies past the rewritten text of 31 bytes, so mapping fails and leaves the position
  // unchanged.
  EXPECT_FALSE(nxlex_rewrite_map(*record, &outside));
  EXPECT_EQ(outside, record->nLength + 1);
  nxlex_rewrite_free(record);
}

TEST(LexiconRecord, EveryWordOfALongerReplacementPointsAtItsSource) {
  const std::string source = "Say hi now";
  const Parsed parsed = Parse("a1\thi\tgood  morning to you");
  NXLEX_REWRITE* record = nullptr;
  int failed = 0;
  ASSERT_EQ(nxlex_rewrite_text(parsed.rules, source.data(), static_cast<int>(source.size()), &record, &failed), 1);
  const std::string rewritten(record->pText, record->nLength);
  for (const char* word : {"good", "morning", "to", "you"}) {
    int start = static_cast<int>(rewritten.find(word));
    int end = start + static_cast<int>(std::string(word).size());
    ASSERT_TRUE(nxlex_rewrite_map(*record, &start) && nxlex_rewrite_map(*record, &end));
    // The start and end of each word map to 4 and 6, the span of hi, so every word of the
    // replacement covers the whole source word.
    EXPECT_EQ(source.substr(start, end - start), "hi") << word;
  }
  nxlex_rewrite_free(record);
}

TEST(LexiconCache, RequestsOnManyThreadsShareCompiledRulesSafely) {
  TempDir folder;
  std::string rules;
  // Fifty caseless rules with priorities 0 to 6; \b stops w4 from matching the W4 inside W49,
  // which an earlier-priority rule has already written.
  for (int i = 0; i < 50; ++i) rules += "A" + std::to_string(i % 7) + "\tw" + std::to_string(i) + "\\b\tW" + std::to_string(i) + "\n";
  rules += "a9\t(?:ab|cd)+\tx\n";  // deep enough to need more than the JIT's first stack
  const std::string path = folder.Write("shared.lex", rules).string();
  std::string deep;
  // 20000 pairs make a 40000-byte run that the last rule collapses into a single x.
  for (int i = 0; i < 20000; ++i) deep += i % 2 == 0 ? "ab" : "cd";
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Each round loads the rules again; a load that yields none ends the thread, leaving its
        // result empty so the check below fails.
        const NxlexLoad load = nxlex_load_file(path.c_str());
        if (load.rules == nullptr) return;
        const std::string subject = "w1 w2 w49 " + deep + " end";
        NXLEX_REWRITE* record = nullptr;
        int failed = 0;
        if (nxlex_rewrite_text(*load.rules, subject.data(), static_cast<int>(subject.size()), &record, &failed) > 0) {
          results[t].assign(record->pText, record->nLength);
        }
        nxlex_rewrite_free(record);
        // Rounds 4, 9, 14 and 19 clear the cache, so later loads in any thread compile the rules
        // again while other threads may still be rewriting.
        if (round % 5 == 4) nxlex_cache_clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, "W1 W2 W49 x end");
}

}  // namespace
}  // namespace lorvane::test

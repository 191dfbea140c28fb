// Lexicon files and their rules applied to a text: parsing, compiling,
// rewriting with tags protected, and leading every position of the
// rewritten text back to the caller's text.
//
// Input: one byte (bit 0: the rules come from a file), the lexicon text up
// to a line "==", then the text to rewrite.
#include <cstring>

#include "fuzz_support.h"
#include "lexicon/nxlex_parse.h"
#include "lexicon/nxlex_rewrite.h"
#include "lexicon/nxlex_rewrite_text.h"

namespace {

using lorvane::fuzz::Require;

// A negative count must leave no rules and a message holding a NUL within its fixed size;
// otherwise count must equal the number of rules, sorted by non-decreasing priority, with ties
// allowed.
void CheckParsed(int count, const NxlexRuleSet& rules, const NxlexParseError& error) {
  if (count < 0) {
    Require(rules.empty(), "a failed parse leaves no rules");
    Require(std::memchr(error.szMessage, '\0', sizeof error.szMessage) != nullptr, "the parse message is terminated");
    return;
  }
  Require(static_cast<std::size_t>(count) == rules.size(), "the rule count is the number of rules");
  // Starting at 1 lets empty and single-rule sets pass without comparison.
  for (std::size_t i = 1; i < rules.size(); ++i) {
    Require(rules[i - 1].priority <= rules[i].priority, "rules apply in ascending priority");
  }
}

void CheckRewrite(const NXLEX_REWRITE& record, int source_length) {
  Require(record.nSourceLength == source_length, "the record points into the caller's text");
  Require(record.nLength >= 0 && record.nLength <= record.nCapacity, "the text fits its room");
  // The length is widened to long to match the limit it is compared with.
  Require(static_cast<long>(record.nLength) <= nxlex_rewrite_limit(source_length),
          "the rewrite stays within its limit");
  Require(record.pText[record.nLength] == '\0', "the rewritten text is terminated");
  for (int i = 0; i < record.nLength; ++i) {
    const NXLEX_RANGE range = record.pRanges[i];
    Require(range.nStart >= 0 && range.nStart <= range.nEnd && range.nEnd <= source_length,
            "every byte comes from a range of the caller's text");
  }
  // Runs up to and including nLength, the end of the text, which must map too; nLength + 1 is
  // checked below as refused.
  for (int position = 0; position <= record.nLength; ++position) {
    int mapped = position;
    Require(nxlex_rewrite_map(record, &mapped), "every position of the text maps back");
    Require(mapped >= 0 && mapped <= source_length, "a position maps into the caller's text");
  }
  int outside = record.nLength + 1;
  Require(!nxlex_rewrite_map(record, &outside) && outside == record.nLength + 1,
          "a position past the text is refused and left alone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const bool from_file = (input.Byte() & 1) != 0;
  // The lexicon ends at the first "\n==\n"; with none, the whole rest is lexicon and the text is
  // empty.
  const std::string_view lexicon = input.Until("\n==\n");
  const std::string text(input.Rest());

  NxlexRuleSet rules;
  NxlexParseError error{};
  // lexicon is a view into the input without a terminator, so it is passed with its size.
  const int count = nxlex_parse(lexicon.data(), lexicon.size(), from_file, rules, error);
  CheckParsed(count, rules, error);
  // With no rules or a failed parse, there is nothing to rewrite.
  if (count <= 0) return 0;

  NXLEX_REWRITE* rewritten = nullptr;
  // -2 lies outside the accepted -1 to count-1, so a failure that never writes failed_rule fails
  // the check below.
  int failed_rule = -2;
  const int length = static_cast<int>(text.size());
  const int replaced = nxlex_rewrite_text(rules, text.c_str(), length, &rewritten, &failed_rule);
  // Only a positive result hands over a record, which is freed here after the checks; 0 means
  // nothing was replaced.
  if (replaced > 0) {
    Require(rewritten != nullptr, "a rewrite hands over its record");
    CheckRewrite(*rewritten, length);
    nxlex_rewrite_free(rewritten);
  } else if (replaced < 0) {
    Require(failed_rule >= -1 && failed_rule < count, "a failed rewrite names its rule or none");
  }
  return 0;
}

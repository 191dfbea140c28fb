
/*
 * Turns lexicon text into an ordered, compiled rule set. Lines are split on CR or LF, and comment
 * and empty lines are skipped. Each remaining line is split into kind letter, priority, pattern
 * and replacement, then compiled. The first fault stops the parse with its code and message. Once
 * every line succeeds, the rules are stably sorted by priority; any failure, including running out
 * of memory, leaves the rule set empty.
 */
#include "lexicon/nxlex_parse.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "base/nxapi_string.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The priority sits between the kind letter and the first TAB: an optional
// sign and decimal digits, nothing else.
int ParsePriority(std::string_view field, int& priority, NxlexParseError& error) {
  // Examples: "-12" gives value 12, then -12; "" or "+" alone fails as missing; "7x" fails on the
  // trailing character.
  std::size_t at = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) ++at;
  if (at == field.size() || !IsDigit(field[at])) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing");
  }
  long long value = 0;
  for (; at < field.size() && IsDigit(field[at]); ++at) {
    value = value * 10 + (field[at] - '0');
    // The bound INT_MAX + 1 lets "-2147483648" through, while stopping early keeps long long from
    // overflowing on long digit runs.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing");
    }
  }
  if (negative) value = -value;
  // Catches a positive INT_MAX + 1, which the loop bound let through for the sake of the negative
  // case.
  if (value > INT_MAX || value < INT_MIN) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Lexicon rule priority invalid or missing");
  }
  if (at != field.size()) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX,
                            "Unexpected character after priority value in lexicon rule");
  }
  priority = static_cast<int>(value);
  return 0;
}

// Splits one rule line into `rule`; the pattern is compiled by the caller.
int SplitLine(std::string_view line, NxlexRule& rule, NxlexParseError& error) {
  const std::size_t first_tab = line.find('\t');
  if (first_tab == std::string_view::npos) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "No column separator found in lexicon line");
  }
  if (first_tab + 1 == line.size()) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Lexicon line ends after first column separator");
  }
  const std::size_t second_tab = line.find('\t', first_tab + 1);
  if (second_tab == std::string_view::npos) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Second column separator missing in lexicon line");
  }
  // Only an ASCII letter starts a rule, and its case alone decides caselessness.
  if (!IsLetter(line[0])) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Unexpected first character in lexicon line");
  }
  // A NUL would cut the pattern short inside PCRE and end the request text
  // early in the replacement.
  if (line.find('\0') != std::string_view::npos) {
    return nxlex_parse_fail(error, NXLEX_ERROR_SYNTAX, "Unexpected NUL character in lexicon line");
  }
  rule.caseless = line[0] >= 'A' && line[0] <= 'Z';
  // For "A10\tcolou?r\tcolour" the priority text is "10", the pattern "colou?r" and the
  // replacement "colour". first_tab is at least 1 here because line[0] is a letter.
  if (const int parsed = ParsePriority(line.substr(1, first_tab - 1), rule.priority, error); parsed < 0) {
    return parsed;
  }
  rule.pattern.assign(line.substr(first_tab + 1, second_tab - first_tab - 1));
  // The replacement runs to the end of the line and may itself contain TABs.
  rule.replacement.assign(line.substr(second_tab + 1));
  return 0;
}

int ParseLine(std::string_view line, NxlexRuleSet& rules, NxlexParseError& error) {
  NxlexRule rule;
  if (const int split = SplitLine(line, rule, error); split < 0) return split;
  std::string message;
  // A pattern that does not compile fails the whole parse, with the compiler's message appended.
  if (!nxlex_compile_rule(rule, message)) {
    const std::string text = "Error processing regular expression: " + message;
    return nxlex_parse_fail(error, NXLEX_ERROR_PATTERN, text.c_str());
  }
  rules.push_back(std::move(rule));
  return 0;
}

int ParseLines(std::string_view text, bool from_file, NxlexRuleSet& rules, NxlexParseError& error) {
  std::size_t begin = 0;
  // The <= reads a last line that has no line end. A text ending in a line end visits one empty
  // last line, which is skipped. CR LF yields an empty line between the two, also skipped.
  while (begin <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(begin, end - begin);
    // Only file text is limited; buffer lines may be longer.
    if (from_file && line.size() > NXLEX_MAX_FILE_LINE) {
      return nxlex_parse_fail(error, NXLEX_ERROR_LINE_TOO_LONG, "Lexicon line too long");
    }
    if (!line.empty() && line[0] != '#') {
      if (const int parsed = ParseLine(line, rules, error); parsed < 0) return parsed;
    }
    begin = end + 1;
  }
  return 0;
}

}  // namespace

int nxlex_parse_fail(NxlexParseError& error, int code, const char* message) {
  error.nCode = code;
  nx_copy_text(error.szMessage, message);
  return code;
}

int nxlex_parse(const char* text, std::size_t length, bool from_file, NxlexRuleSet& rules,
                NxlexParseError& error) {
  rules.clear();
  error = NxlexParseError{};
  int result = 0;
  try {
    // A bad_alloc from reserve or any later growth is caught below.
    rules.reserve(64);
    result = ParseLines(std::string_view(text, length), from_file, rules, error);
    // Equal priorities keep their file order.
    if (result == 0) {
      std::stable_sort(rules.begin(), rules.end(),
                       [](const NxlexRule& a, const NxlexRule& b) { return a.priority < b.priority; });
    }
  } catch (const std::bad_alloc&) {
    result = nxlex_parse_fail(error, NXLEX_ERROR_MEMORY, "Cannot allocate memory to grow lexicon");
  }
  // Rules parsed before the fault are dropped, so a caller never receives part of a lexicon.
  if (result < 0) {
    rules.clear();
    return result;
  }
  return static_cast<int>(rules.size());
}

// The SSML parser's document builder, compiled in: how document offsets map
// back to the caller's text, and what that mapping costs on a text full of
// characters that had to be escaped.
#include <gtest/gtest.h>

#include <string>

#include "nxssml_errors.h"
#include "nxssml_source.h"

namespace lorvane::test {
namespace {

// "a< " repeated: every "<" is stray, escaped to "&lt;" in the document.
std::string StrayText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "a< ";
  return text;
}

// Where document offset `offset` of StrayText's document came from: the
// added "<speak>" maps to 0, each "&lt;" to its "<", the rest byte for byte.
int ExpectedSource(long offset, int count) {
  constexpr long kRoot = 7;  // "<speak>"
  constexpr long kUnit = 6;  // "a&lt; "
  if (offset < kRoot) return 0;
  const long unit = (offset - kRoot) / kUnit;
  const long within = (offset - kRoot) % kUnit;
  if (unit >= count) return 3 * count;  // the added "</speak>"
  const long source_unit = 3 * unit;
  if (within == 0) return static_cast<int>(source_unit);
  if (within < 5) return static_cast<int>(source_unit + 1);
  return static_cast<int>(source_unit + 2);
}

TEST(NxssmlDocument, EveryOffsetOfAnEscapeHeavyTextMapsBackInLogarithmicWork) {
  constexpr int kStrays = 40000;
  const std::string source = StrayText(kStrays);
  NXSSML_ERROR_BLOCK block{};
  nxssml::ErrorList errors(&block, source);
  const nxssml::Document document(source, errors);
  const long size = static_cast<long>(document.text().size());
  ASSERT_EQ(size, 7 + 6L * kStrays + 8);
  EXPECT_EQ(block.nCount, NXSSML_MAX_ERRORS);
  EXPECT_EQ(block.entries[NXSSML_MAX_ERRORS - 1].nColumn, 3 * (NXSSML_MAX_ERRORS - 1) + 2);

  int wrong = 0;
  for (long offset = 0; offset <= size; ++offset) {
    if (document.SourceOffset(offset) != ExpectedSource(offset, kStrays) && ++wrong <= 5) {
      ADD_FAILURE() << "document offset " << offset << " maps to " << document.SourceOffset(offset) << ", expected "
                    << ExpectedSource(offset, kStrays);
    }
  }
  EXPECT_EQ(wrong, 0);
  // 40,002 edits: a binary search looks at 16 or so per lookup, a walk from
  // the first edit at billions in all.
  constexpr long kPerLookup = 20;
  EXPECT_LE(document.edits_examined(), (size + 1) * kPerLookup);
}

TEST(NxssmlDocument, OffsetsAroundEditsAtTheEdgesOfTheText) {
  struct Case {
    const char* source;
    long document_offset;
    int expected;
  };
  const Case cases[] = {
      {"<speak>x</speak>", 0, 0},
      {"<speak>x</speak>", 8, 8},
      {"<speak>x</speak>", 99, 16},
      {"&", 0, 0},
      {"&", 7, 0},
      {"&", 11, 0},
      {"&", 12, 1},
      {"&", 19, 1},
      {"x &", 9, 2},
      {"x &", 14, 3},
      {"<<", 7, 0},
      {"<<", 11, 1},
      {"<<", 15, 2},
      {"", 0, 0},
      {"", 7, 0},
  };
  for (const Case& test_case : cases) {
    NXSSML_ERROR_BLOCK block{};
    nxssml::ErrorList errors(&block, test_case.source);
    const nxssml::Document document(test_case.source, errors);
    EXPECT_EQ(document.SourceOffset(test_case.document_offset), test_case.expected)
        << '"' << test_case.source << "\" at " << test_case.document_offset << " of \"" << document.text() << '"';
  }
}

TEST(NxssmlDocument, OnlyAnAmpersandThatStartsAReferenceWithinReachIsKept) {
  struct Case {
    const char* source;
    const char* document;
  };
  const Case cases[] = {
      {"a &amp; b", "<speak>a &amp; b</speak>"},
      {"&#x000000041;", "<speak>&#x000000041;</speak>"},
      {"&#x0000000041;", "<speak>&amp;#x0000000041;</speak>"},
      {"&nbsp; &", "<speak>&amp;nbsp; &amp;</speak>"},
      {"& then ; later", "<speak>&amp; then ; later</speak>"},
  };
  for (const Case& test_case : cases) {
    NXSSML_ERROR_BLOCK block{};
    nxssml::ErrorList errors(&block, test_case.source);
    const nxssml::Document document(test_case.source, errors);
    EXPECT_EQ(document.text(), test_case.document) << test_case.source;
  }
}

}  // namespace
}  // namespace lorvane::test

// The index a mark's name stands for.
#include <gtest/gtest.h>

#include "mark_index.h"
#include "spdlog_capture.h"

namespace {

// Parsing skips leading spaces, accepts a sign and leading zeros, and stops at the first
// non-digit: "7abc" gives 7, "-3" gives -3 and "007" gives 7.
TEST(MarkIndex, ReadsTheLeadingDecimalNumber) {
  const struct {
    const char* name;
    int index;
  } cases[] = {{"1", 1}, {"42", 42}, {"7abc", 7}, {"  12", 12}, {"-3", -3}, {"+5", 5}, {"007", 7}};
  for (const auto& c : cases) EXPECT_EQ(MarkNameToIndex(c.name), c.index) << c.name;
}

// Text with no leading number, or a number past the int range, gives -1. The warning carries the
// conversion's reason text.
TEST(MarkIndex, NoNumberGivesMinusOneWithTheWarning) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"abc", "invalid stoi argument"},
               {"", "invalid stoi argument"},
               {"99999999999", "stoi argument out of range"}};
  for (const auto& c : cases) {
    // A fresh capture for each case, so each warning is matched to its own input.
    lorvane::test::SpdlogCapture log;
    EXPECT_EQ(MarkNameToIndex(c.name), -1) << c.name;
    EXPECT_TRUE(log.Has(spdlog::level::warn, std::string("Mark string-to-int conversion failed: ") + c.reason))
        << c.name;
  }
}

}  // namespace

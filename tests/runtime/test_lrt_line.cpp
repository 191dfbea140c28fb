// The config line reader: whole lines, over-long lines skipped to their end,
// the last line without a line feed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lrt_line.h"

namespace {

using Read = std::pair<LrtLineResult, std::string>;

// Every result of reading `content` with a buffer of `size`, up to the end.
std::vector<Read> ReadAll(const std::string& content, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  std::vector<Read> reads;
  std::vector<char> line(size);
  for (;;) {
    const LrtLineResult result = lrt_read_line(file, line.data(), line.size());
    if (result == LRT_LINE_END) break;
    reads.emplace_back(result, line.data());
  }
  std::fclose(file);
  return reads;
}

TEST(LrtReadLine, ReadsLinesAndSkipsTheRestOfLongOnes) {
  const struct {
    const char* what;
    std::string content;
    std::vector<Read> expected;
  } cases[] = {
      {"empty file", "", {}},
      {"two lines", "one\ntwo\n", {{LRT_LINE, "one\n"}, {LRT_LINE, "two\n"}}},
      {"last line without a line feed", "one\ntwo", {{LRT_LINE, "one\n"}, {LRT_LINE, "two"}}},
      {"carriage return kept", "one\r\n", {{LRT_LINE, "one\r\n"}}},
      {"empty lines", "\n\n", {{LRT_LINE, "\n"}, {LRT_LINE, "\n"}}},
      {"long line, then a short one", "0123456789abc\nnext\n", {{LRT_LINE_LONG, "0123456"}, {LRT_LINE, "next\n"}}},
      // Seven characters leave no room for the line feed in eight bytes.
      {"line filling the buffer", "0123456\nx\n", {{LRT_LINE_LONG, "0123456"}, {LRT_LINE, "x\n"}}},
      {"long last line without a line feed", "0123456789", {{LRT_LINE_LONG, "0123456"}}},
      {"line that fits with its line feed", "012345\n", {{LRT_LINE, "012345\n"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.content, 8), c.expected) << c.what;
  }
}

}  // namespace

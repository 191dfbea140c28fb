// The shared log-line format and the settings front ends keep.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "lrt_log.h"

namespace {

// One callback call, with header and message copied into strings at the time of the call.
struct Line {
  std::string header;
  std::string message;
  int level;
  void* user;
};

// A global so that Capture can record lines whatever user pointer the target carries; SetUp
// empties it before each test.
std::vector<Line> g_lines;

void Capture(const char* header, const char* message, int level, void* user) {
  g_lines.push_back({header, message, level, user});
}

// LogTo packs its variable arguments into a va_list for lrt_log_to, as a front end would.
LRT_PRINTF(5, 6)
void LogTo(const LrtLogTarget& target, int level, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  lrt_log_to(target, level, file, line, format, arguments);
  va_end(arguments);
}

class LrtLog : public ::testing::Test {
 protected:
  void SetUp() override { g_lines.clear(); }
};

// The header is the level tag, then the file name after the last separator of either kind, then
// the line number; a path ending in a separator, or a null path, leaves the name empty.
TEST_F(LrtLog, HeaderNamesTheLevelTheFileAndTheLine) {
  const struct {
    int level;
    const char* path;
    const char* header;
  } cases[] = {
      {NXAPI_LOG_INFO, "/src/a/unit.cpp", "[INF] unit.cpp:7"},
      {NXAPI_LOG_TRACE, "C:\\src\\unit.cpp", "[TRC] unit.cpp:7"},
      {NXAPI_LOG_DEBUG, "C:\\src/mixed\\dir/unit.cpp", "[DBG] unit.cpp:7"},
      {NXAPI_LOG_WARN, "unit.cpp", "[WARN] unit.cpp:7"},
      {NXAPI_LOG_ERROR, "dir/", "[ERROR] :7"},
      {NXAPI_LOG_FATAL, nullptr, "[FATAL] :7"},
  };
  for (const auto& c : cases) {
    g_lines.clear();
    LogTo({Capture, NXAPI_LOG_INFO, &g_lines}, c.level, c.path, 7, "n=%d", 3);
    ASSERT_EQ(g_lines.size(), 1u) << c.header;
    EXPECT_EQ(g_lines[0].header, c.header);
    EXPECT_EQ(g_lines[0].message, "n=3");
    EXPECT_EQ(g_lines[0].level, c.level);
    // The target's user pointer reaches the callback unchanged.
    EXPECT_EQ(g_lines[0].user, &g_lines);
  }
}

TEST_F(LrtLog, MessagesAreCutAndANullFormatGivesAnEmptyOne) {
  const std::string text(700, 'x');
  LogTo({Capture, NXAPI_LOG_INFO, nullptr}, NXAPI_LOG_ERROR, "f.cpp", 1, "%s", text.c_str());
  LogTo({Capture, NXAPI_LOG_INFO, nullptr}, NXAPI_LOG_ERROR, "f.cpp", 1, nullptr);
  ASSERT_EQ(g_lines.size(), 2u);
  // A long message arrives cut to its first LRT_LOG_LINE_SIZE - 1 characters; a null format gives
  // an empty message, not a failure.
  EXPECT_EQ(g_lines[0].message, text.substr(0, LRT_LOG_LINE_SIZE - 1));
  EXPECT_EQ(g_lines[1].message, "");

  // The header is cut the same way, however long the file name.
  const std::string file(700, 'f');
  LogTo({Capture, NXAPI_LOG_INFO, nullptr}, NXAPI_LOG_ERROR, file.c_str(), 1, "m");
  ASSERT_EQ(g_lines.size(), 3u);
  // A 700-character file name cuts the header to the same LRT_LOG_LINE_SIZE - 1 characters.
  EXPECT_EQ(g_lines[2].header.size(), LRT_LOG_LINE_SIZE - 1u);
}

TEST_F(LrtLog, OnlyKnownLevelsAtOrAboveTheThresholdReachACallback) {
  const struct {
    const char* what;
    LrtLogTarget target;
    int level;
    bool delivered;
  } cases[] = {
      {"no callback", {nullptr, NXAPI_LOG_INFO, nullptr}, NXAPI_LOG_FATAL, false},
      {"at the threshold", {Capture, NXAPI_LOG_WARN, nullptr}, NXAPI_LOG_WARN, true},
      {"below the threshold", {Capture, NXAPI_LOG_WARN, nullptr}, NXAPI_LOG_DEBUG, false},
      {"threshold none", {Capture, NXAPI_LOG_NONE, nullptr}, NXAPI_LOG_FATAL, false},
      {"level above fatal", {Capture, NXAPI_LOG_INFO, nullptr}, NXAPI_LOG_NONE, false},
      {"negative level", {Capture, -5, nullptr}, -1, false},
  };
  for (const auto& c : cases) {
    g_lines.clear();
    // lrt_log_wanted must agree with actual delivery in every case. No callback, a threshold of
    // none, the level NXAPI_LOG_NONE itself and a negative level each keep the line from the
    // callback.
    EXPECT_EQ(lrt_log_wanted(c.target, c.level), c.delivered) << c.what;
    LogTo(c.target, c.level, "f.cpp", 1, "m");
    EXPECT_EQ(g_lines.size(), c.delivered ? 1u : 0u) << c.what;
  }
}

TEST_F(LrtLog, SettingsAreReadWholeWhileAnotherThreadReplacesThem) {
  LrtLogSettings settings;
  // Settings that were never installed give no callback and the threshold NXAPI_LOG_NONE.
  const LrtLogTarget initial = lrt_log_target(&settings);
  EXPECT_EQ(initial.callback, nullptr);
  EXPECT_EQ(initial.threshold, NXAPI_LOG_NONE);

  // Two settings that differ in every member: a reader must never see a mix.
  int first = 0;
  int second = 0;
  std::atomic<bool> stop{false};
  // The writer alternates between two installs until stopped.
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (i % 2 == 0) {
        lrt_log_install(&settings, Capture, NXAPI_LOG_INFO, &first);
      } else {
        lrt_log_install(&settings, nullptr, NXAPI_LOG_FATAL, &second);
      }
    }
  });
  int mixed = 0;
  // Each read must equal one whole state; the initial one is allowed because reads may start
  // before the writer's first install.
  for (int i = 0; i < 20000; ++i) {
    const LrtLogTarget target = lrt_log_target(&settings);
    const bool isFirst = target.callback == Capture && target.threshold == NXAPI_LOG_INFO && target.user == &first;
    const bool isSecond = target.callback == nullptr && target.threshold == NXAPI_LOG_FATAL && target.user == &second;
    const bool isInitial = target.callback == nullptr && target.threshold == NXAPI_LOG_NONE && target.user == nullptr;
    if (!isFirst && !isSecond && !isInitial) ++mixed;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace

// The built module as a host loads it: every export present, and a fresh
// copy of the library in its initial state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lorvane_test_paths.h"
#include "module_library.h"
#include "nxapi/nxapi_errors.h"
#include "nxplay/nxplay.h"

namespace {

// One logger delivery, with header and message copied into owned strings so they stay readable
// after the callback returns.
struct LogLine {
  std::string header;
  std::string message;
  int level;
};

// Filled by RecordLog and read by the logger test, which clears it before counting.
std::vector<LogLine> g_lines;

// Fails on any non-null user pointer: only the installation made with nullptr is expected to reach
// here, so a delivery under an installation with user 0x1 is flagged twice, here and by the empty
// check.
void RecordLog(const char* header, const char* message, int level, void* user) {
  EXPECT_EQ(user, nullptr);
  g_lines.push_back({header, message, level});
}

class NxplayModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading per test gives each test a library whose logger and players start uninstalled and
    // closed.
    handle_ = lorvane::test::LoadModule(LORVANE_NXPLAY_LIB);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    if (handle_ != nullptr) platform::CloseLibrary(handle_);
  }
  template <typename F>
  F Bind(const char* name) {
    // A missing symbol is reported with its name but the test goes on, holding a null function
    // pointer.
    void* symbol = platform::GetSymbol(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F>(symbol);
  }
  platform::LibraryHandle handle_ = nullptr;
};

TEST_F(NxplayModule, ExportsEveryEntryPoint) {
  for (const char* name :
       {"NXPlay_Open", "NXPlay_Play", "NXPlay_Stop", "NXPlay_Pause", "NXPlay_Restart",
        "NXPlay_Close", "NXPlay_GetVersion", "NXPlay_InitLogger", "NXPlay_SetExternalMemoryFunc"}) {
    EXPECT_NE(platform::GetSymbol(handle_, name), nullptr) << name;
  }
}

TEST_F(NxplayModule, LoggerIsSilentUntilTheThresholdAllows) {
  auto play = Bind<NXPLAY_PLAY_FUNC>("NXPlay_Play");
  auto initLogger = Bind<NXPLAY_INITLOGGER_FUNC>("NXPlay_InitLogger");
  g_lines.clear();
  // A fresh library has no callback; installing one with the initial
  // threshold, then with thresholds above trace, still delivers nothing.
  EXPECT_EQ(play(1, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  // Each threshold is above the trace level 1, so the trace line from the failed play is filtered.
  for (int threshold : {6, 5, 2}) {
    initLogger(RecordLog, threshold, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(play(1, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  }
  EXPECT_TRUE(g_lines.empty());
  // Threshold 1 admits the level-1 trace, and the null user matches RecordLog's check.
  initLogger(RecordLog, 1, nullptr);
  EXPECT_EQ(play(1, nullptr, 0, nullptr, nullptr), NXPLAY_PLAY_ERROR);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].message, "NXPlay_Play not play condition");
  EXPECT_EQ(g_lines[0].level, 1);
  // rfind with position 0 only matches at the start, so this is a prefix check.
  EXPECT_EQ(g_lines[0].header.rfind("[TRC] nxplay_play.cpp:", 0), 0u) << g_lines[0].header;
  // Uninstalls the callback so no later library call reaches RecordLog.
  initLogger(nullptr, 6, nullptr);
}

TEST_F(NxplayModule, CloseBeforeAnyOpenIsUninitialized) {
  auto close = Bind<NXPLAY_CLOSE_FUNC>("NXPlay_Close");
  EXPECT_EQ(close(1, 0), NXPLAY_INIT_ERROR);
}

}  // namespace

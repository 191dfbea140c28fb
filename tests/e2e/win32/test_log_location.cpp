// Where the plug-in logs on Windows: the folder LORVANE_LOG_DIR names, else
// "lorvane" in the user's temporary folder, which is the user's own.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../plugin_log_host.h"

namespace lorvane::e2e {
namespace {

using test::ProgramRun;
using test::ReadWholeFile;

TEST_F(LogLocationTest, LogGoesIntoTheChosenFolderElseTheTemporaryFolder) {
  struct Case {
    const char* name;
    Env env;
    fs::path folder;
  };
  // Both parent folders are removed before each run, so a log found here means the folders in
  // LORVANE_LOG_DIR were created on demand.
  const fs::path chosen = scratch_.path() / "chosen" / "logs";
  const Case cases[] = {
      {"temporary folder", {}, tmp() / "lorvane"},
      {"XDG_STATE_HOME means nothing here",
       {{"XDG_STATE_HOME", (scratch_.path() / "state").string()}},
       tmp() / "lorvane"},
      {"LORVANE_LOG_DIR wins", {{"LORVANE_LOG_DIR", chosen.string()}}, chosen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing both candidate folders before every case keeps a file from an earlier case from
    // passing the check for exactly one log file.
    fs::remove_all(tmp() / "lorvane");
    fs::remove_all(scratch_.path() / "chosen");
    const ProgramRun run = RunHost(c.env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<fs::path> files = LogFilesIn(c.folder);
    ASSERT_EQ(files.size(), 1u) << c.folder;
    // The Initialize line shows the plug-in itself wrote this file during the host's run.
    EXPECT_NE(ReadWholeFile(files[0]).find("] [info] Lorvane::Initialize *** lorvane.cpp:"), std::string::npos);
    // The state folder must never appear, whichever case runs, since XDG_STATE_HOME is ignored on
    // Windows.
    EXPECT_FALSE(fs::exists(scratch_.path() / "state"));
    // With LORVANE_LOG_DIR set, nothing may fall back to the temporary folder as well.
    if (c.folder == chosen) {
      EXPECT_FALSE(fs::exists(tmp() / "lorvane")) << "one log, in the chosen folder";
    }
  }
}

}  // namespace
}  // namespace lorvane::e2e

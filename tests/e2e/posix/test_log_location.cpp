// Where the plug-in logs on Linux: the user's state folder, private folders
// and files, and names taken by links or by folders others may write to.
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../plugin_log_host.h"

namespace lorvane::e2e {
namespace {

using test::ProgramRun;
using test::ReadWholeFile;

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The folder comes from LORVANE_LOG_DIR, else XDG_STATE_HOME (when it is an
// absolute path), else HOME/.local/state; it and any parent it needs are
// made 0700, the file is 0600, and the temporary folder stays empty.
TEST_F(LogLocationTest, LogGoesIntoAPrivateFolderOfTheUser) {
  struct Case {
    const char* name;
    Env env;
    fs::path folder;
    fs::path first_made;  // the outermost folder the plug-in had to create
  };
  const fs::path chosen = scratch_.path() / "chosen" / "logs";
  const fs::path state = scratch_.path() / "state";
  const Case cases[] = {
      {"xdg state home", {{"XDG_STATE_HOME", state.string()}}, state / "lorvane", state},
      {"home fallback", {}, home() / ".local" / "state" / "lorvane", home() / ".local"},
      {"relative xdg state home is ignored",
       {{"XDG_STATE_HOME", "relative/state"}},
       home() / ".local" / "state" / "lorvane",
       home() / ".local"},
      {"LORVANE_LOG_DIR wins",
       {{"LORVANE_LOG_DIR", chosen.string()}, {"XDG_STATE_HOME", state.string()}},
       chosen,
       scratch_.path() / "chosen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home() / ".local");
    fs::remove_all(state);
    fs::remove_all(scratch_.path() / "chosen");
    const ProgramRun run = RunHost(c.env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<fs::path> files = LogFilesIn(c.folder);
    ASSERT_EQ(files.size(), 1u) << c.folder;
    EXPECT_EQ(ModeOf(c.folder), 0700u);
    EXPECT_EQ(ModeOf(c.first_made), 0700u);
    EXPECT_EQ(ModeOf(files[0]), 0600u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files[0])));
    EXPECT_NE(ReadWholeFile(files[0]).find("] [info] Lorvane::Initialize *** lorvane.cpp:"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(tmp())) << "nothing is logged to the temporary folder";
    EXPECT_TRUE(LogFilesIn(state).empty());
  }
}

// A link planted under every name the log could take is left as it was, and
// the write it was meant to redirect goes to a new file of the user's alone.
TEST_F(LogLocationTest, PlantedLinksAreNotFollowed) {
  const fs::path folder = scratch_.path() / "logs";
  const fs::path victim = scratch_.path() / "victim.txt";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(victim) << "keep me";
  const std::time_t now = std::time(nullptr);
  for (std::time_t when = now - 1; when < now + 60; ++when) {
    fs::create_symlink(victim, folder / (LogStemAt(when) + ".log"));
  }
  const ProgramRun run = RunHost({{"LORVANE_LOG_DIR", folder.string()}});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  EXPECT_EQ(ReadWholeFile(victim), "keep me");
  std::vector<fs::path> suffixed;
  for (const fs::path& file : LogFilesIn(folder)) {
    const std::string name = file.filename().string();
    if (name.ends_with("-1.log")) {
      suffixed.push_back(file);
    } else {
      EXPECT_TRUE(fs::is_symlink(file)) << name;
      EXPECT_EQ(fs::read_symlink(file), victim) << name;
    }
  }
  ASSERT_EQ(suffixed.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(suffixed[0])));
  EXPECT_EQ(ModeOf(suffixed[0]), 0600u);
  EXPECT_NE(ReadWholeFile(suffixed[0]).find("Lorvane::Initialize"), std::string::npos);
}

// A folder that others could write to, or that belongs to someone else, is
// not logged to: the host hears why once on standard error and runs on.
TEST_F(LogLocationTest, FolderThatIsNotPrivateIsNotLoggedTo) {
  struct Case {
    const char* name;
    fs::perms permissions;
    bool someone_elses;
  };
  const Case cases[] = {
      {"group-writable", fs::perms::owner_all | fs::perms::group_all, false},
      {"world-writable", fs::perms::all, false},
      {"owned by another user", fs::perms::owner_all, true},
  };
  const fs::path folder = scratch_.path() / "shared";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, c.permissions, fs::perm_options::replace);
    // Only a privileged test run can hand a folder to another user.
    if (c.someone_elses && ::chown(folder.c_str(), 65534, 65534) != 0) continue;
    const ProgramRun run = RunHost({{"LORVANE_LOG_DIR", folder.string()}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(tmp()));
    EXPECT_EQ(CountOf(run.err, "Log initialization failed: "), 1) << run.err;
    EXPECT_NE(run.err.find(folder.string()), std::string::npos) << run.err;
    EXPECT_EQ(ModeOf(folder), static_cast<unsigned>(c.permissions)) << "the folder is left as it was";
  }
}

}  // namespace
}  // namespace lorvane::e2e

// Where the plug-in writes its log, and that it leaves the host's own spdlog
// alone. Where the log goes is decided once per load, so each of those cases
// runs a host process of its own; the spdlog cases load the plug-in into this
// process, which links the same shared spdlog and so shares its registry.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "library_files.h"
#include "lorvane_exports.h"
#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::PluginFile;
using lorvane::test::ReadWholeFile;
using lorvane::test::ShellQuote;
using lorvane::test::TempDir;

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::vector<fs::path> LogFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("KSN_Lorvane_") && name.ends_with(".log")) found.push_back(entry.path());
  }
  return found;
}

// The log file's name for a load at `when`, without ".log".
std::string LogStemAt(std::time_t when) { return fmt::format("KSN_Lorvane_{:%FT%H-%M-%S}", fmt::gmtime(when)); }

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string PluginPath() {
  return (fs::path(LORVANE_TEST_STAGE_DIR) / "KSN_Lorvane" / "bin" / PluginFile()).string();
}

struct HostRun {
  int exit_code;
  std::string err;
};

// A scratch home for one host process: HOME, TMPDIR and the settings store
// point into it, and the log variables are unset unless a case sets them.
class LogLocationTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(tmp());
  }

  fs::path home() const { return scratch_.path() / "home"; }
  fs::path tmp() const { return scratch_.path() / "tmp"; }

  // Runs a host that loads the plug-in, starts speaking and leaves, with
  // `assignments` ("NAME=value ...", quoted) added to its environment.
  HostRun RunHost(const std::string& assignments, const std::string& mode = "exit") const {
    const fs::path err = scratch_.path() / "stderr.txt";
    const std::string command = "env -u XDG_STATE_HOME -u LORVANE_LOG_DIR HOME=" + ShellQuote(home().string()) +
                                " TMPDIR=" + ShellQuote(tmp().string()) +
                                " LORVANE_REGISTRY_DIR=" + ShellQuote((scratch_.path() / "registry").string()) +
                                " LORVANE_AUDIO_DEVICE=null LORVANE_LOG_CONSOLE=0 " + assignments + " timeout 60 " +
                                ShellQuote(LORVANE_EXIT_HOST) + " " + ShellQuote(PluginPath()) + " " + mode + " 2>" + ShellQuote(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(err)};
  }

  TempDir scratch_;
};

// The folder comes from LORVANE_LOG_DIR, else XDG_STATE_HOME (when it is an
// absolute path), else HOME/.local/state; it and any parent it needs are
// made 0700, the file is 0600, and the temporary folder stays empty.
TEST_F(LogLocationTest, LogGoesIntoAPrivateFolderOfTheUser) {
  struct Case {
    const char* name;
    std::string assignments;
    fs::path folder;
    fs::path first_made;  // the outermost folder the plug-in had to create
  };
  const fs::path chosen = scratch_.path() / "chosen" / "logs";
  const fs::path state = scratch_.path() / "state";
  const Case cases[] = {
      {"xdg state home", "XDG_STATE_HOME=" + ShellQuote(state.string()), state / "lorvane", state},
      {"home fallback", "", home() / ".local" / "state" / "lorvane", home() / ".local"},
      {"relative xdg state home is ignored", "XDG_STATE_HOME=relative/state", home() / ".local" / "state" / "lorvane",
       home() / ".local"},
      {"LORVANE_LOG_DIR wins", "LORVANE_LOG_DIR=" + ShellQuote(chosen.string()) + " XDG_STATE_HOME=" + ShellQuote(state.string()),
       chosen, scratch_.path() / "chosen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home() / ".local");
    fs::remove_all(state);
    fs::remove_all(scratch_.path() / "chosen");
    const HostRun run = RunHost(c.assignments);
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

// Whatever already has the name the log would take - a link planted to
// redirect the write, or an earlier log of the same second - stays as it
// was, and the new log takes the name with a suffix.
TEST_F(LogLocationTest, ExistingNamesAreNeitherFollowedNorOverwritten) {
  const fs::path folder = scratch_.path() / "logs";
  const fs::path victim = scratch_.path() / "victim.txt";
  for (const bool plant_links : {true, false}) {
    SCOPED_TRACE(plant_links ? "planted links" : "earlier logs");
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(victim, std::ios::trunc) << "keep me";
    // Every name of the next minute is taken, so the load lands on one.
    const std::time_t now = std::time(nullptr);
    for (std::time_t when = now - 1; when < now + 60; ++when) {
      const fs::path name = folder / (LogStemAt(when) + ".log");
      if (plant_links) {
        fs::create_symlink(victim, name);
      } else {
        std::ofstream(name) << "earlier log";
      }
    }
    const HostRun run = RunHost("LORVANE_LOG_DIR=" + ShellQuote(folder.string()));
    EXPECT_EQ(run.exit_code, 0) << run.err;

    EXPECT_EQ(ReadWholeFile(victim), "keep me");
    std::vector<fs::path> suffixed;
    for (const fs::path& file : LogFilesIn(folder)) {
      const std::string name = file.filename().string();
      if (name.ends_with("-1.log")) {
        suffixed.push_back(file);
        continue;
      }
      if (plant_links) {
        EXPECT_TRUE(fs::is_symlink(file)) << name;
        EXPECT_EQ(fs::read_symlink(file), victim) << name;
      } else {
        EXPECT_EQ(ReadWholeFile(file), "earlier log") << name;
      }
    }
    ASSERT_EQ(suffixed.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(suffixed[0])));
    EXPECT_EQ(ModeOf(suffixed[0]), 0600u);
    EXPECT_NE(ReadWholeFile(suffixed[0]).find("Lorvane::Initialize"), std::string::npos);
  }
}

// Lines reach the file from the log's own writer thread; a warning or an
// error is in the file before the call that logged it returns, so a host
// that crashes right after it still leaves it there.
TEST_F(LogLocationTest, AnErrorIsInTheFileWhenTheHostCrashesRightAfterIt) {
  const fs::path folder = scratch_.path() / "logs";
  const HostRun run = RunHost("LORVANE_LOG_DIR=" + ShellQuote(folder.string()), "warn-abort");
  EXPECT_NE(run.exit_code, 0) << "the host aborts";
  const std::vector<fs::path> logs = LogFilesIn(folder);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(CountOf(ReadWholeFile(logs[0]), "[error] Speak ignored: the text is null"), 1);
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
    const HostRun run = RunHost("LORVANE_LOG_DIR=" + ShellQuote(folder.string()));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(tmp()));
    EXPECT_EQ(CountOf(run.err, "Log initialization failed: "), 1) << run.err;
    EXPECT_NE(run.err.find(folder.string()), std::string::npos) << run.err;
    EXPECT_EQ(ModeOf(folder), static_cast<unsigned>(c.permissions)) << "the folder is left as it was";
  }
}

// The host's side of spdlog: a logger of its own and a default logger, both
// writing into `lines`.
struct HostLogging {
  HostLogging() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    named = std::make_shared<spdlog::logger>("host", sink);
    named->set_level(spdlog::level::warn);
    spdlog::register_logger(named);
    fallback = std::make_shared<spdlog::logger>("host_default", sink);
    fallback->set_level(spdlog::level::err);
    spdlog::set_default_logger(fallback);
  }

  // What a host that found its logging as it left it sees; empty when so.
  std::string Changes() const {
    std::string changes;
    if (spdlog::default_logger() != fallback) changes += "the default logger was replaced; ";
    if (fallback->level() != spdlog::level::err) changes += "the default logger's level changed; ";
    if (spdlog::get("host") != named) changes += "the host's logger was dropped; ";
    if (named->level() != spdlog::level::warn) changes += "the host's logger's level changed; ";
    if (spdlog::get("multi_sink") != nullptr) changes += "the plug-in's logger is in the registry; ";
    return changes;
  }

  std::ostringstream lines;
  std::shared_ptr<spdlog::logger> named;
  std::shared_ptr<spdlog::logger> fallback;
};

std::atomic<int> g_ends{0};
void CountEnds(int index) {
  if (index == -1) ++g_ends;
}

template <typename Function>
Function Export(void* library, const char* name) {
  return reinterpret_cast<Function>(platform::GetSymbol(library, name));
}

// Loads the plug-in with its log in `log_dir`, speaks one short text to its
// end and terminates; the library handle is returned, still loaded. Empty
// text in `failure` when every step worked.
void* LoadSpeakAndTerminate(const fs::path& log_dir, std::string& failure) {
  lorvane::test::SetProcessEnv("LORVANE_LOG_DIR", log_dir.string());
  lorvane::test::SetProcessEnv("LORVANE_REGISTRY_DIR", (log_dir.parent_path() / "registry").string());
  lorvane::test::SetProcessEnv("LORVANE_AUDIO_DEVICE", "null,fast");
  lorvane::test::SetProcessEnv("LORVANE_LOG_CONSOLE", "0");
  void* library = platform::OpenLibrary(PluginPath());
  if (library == nullptr) {
    failure = "cannot load the plug-in: " + platform::LastLibraryErrorText();
    return nullptr;
  }
  Export<void (*)(IndexCallback)>(library, "SetCallback")(&CountEnds);
  if (Export<int (*)(const char*)>(library, "InitializeDLL")("") != 0) failure = "InitializeDLL failed";
  const int ends = g_ends;
  if (failure.empty() && Export<int (*)(const char*)>(library, "Speak")("one two") != 0) failure = "Speak failed";
  for (int waited = 0; failure.empty() && g_ends == ends && waited < 10000; waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (failure.empty() && g_ends == ends) failure = "speech did not end";
  Export<void (*)()>(library, "TerminateDLL")();
  return library;
}

std::string OnlyLogFile(const fs::path& folder) {
  const std::vector<fs::path> files = LogFilesIn(folder);
  return files.size() == 1 ? ReadWholeFile(files[0]) : std::string();
}

TEST(HostSpdlog, KeepsItsLoggersLevelsAndDefaultWhileThePluginRuns) {
  HostLogging host;
  TempDir scratch;
  std::string failure;
  LoadSpeakAndTerminate(scratch.path() / "logs", failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(host.Changes(), "");

  spdlog::info("host info line");  // below the host's level
  spdlog::error("host error line");
  host.named->warn("host warning line");
  const std::string host_lines = host.lines.str();
  EXPECT_EQ(host_lines.find("host info line"), std::string::npos);
  EXPECT_NE(host_lines.find("host error line"), std::string::npos);
  EXPECT_NE(host_lines.find("host warning line"), std::string::npos);
  EXPECT_EQ(host_lines.find("Lorvane::"), std::string::npos) << "the plug-in logged into the host's sink";

  const std::string plugin_log = OnlyLogFile(scratch.path() / "logs");
  EXPECT_NE(plugin_log.find("Lorvane::Initialize"), std::string::npos);
  EXPECT_EQ(plugin_log.find("host "), std::string::npos) << "the host logged into the plug-in's file";
}

// True when some descriptor of this process is open on `path`.
bool ProcessHasOpen(const fs::path& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry.path(), unreadable) == path) return true;
  }
  return false;
}

// After dlclose the host logs, replaces its default logger, drops every
// logger and exits: nothing of the plug-in is left for spdlog to call. The
// plug-in is used from a thread that ends before dlclose, since thread-local
// objects of the plug-in pin it in memory while a thread that used them
// lives. Then clang builds really unmap it, and its log file must be closed
// by then; gcc builds mark it not unloadable (unique symbols), so there the
// plug-in stays mapped and the file closes at exit.
TEST(HostSpdlog, HostThatUnloadsThePluginAndLogsOnExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir scratch;
  EXPECT_EXIT(
      {
        HostLogging host;
        std::string failure;
        void* library = nullptr;
        std::thread([&] { library = LoadSpeakAndTerminate(scratch.path() / "logs", failure); }).join();
        if (library == nullptr || !failure.empty()) {
          std::fprintf(stderr, "%s\n", failure.c_str());
          std::_Exit(1);
        }
        const std::vector<fs::path> logs = LogFilesIn(scratch.path() / "logs");
        platform::CloseLibrary(library);
        const bool unloaded = ::dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr;
        if (unloaded && logs.size() == 1 && ProcessHasOpen(logs[0])) {
          std::fprintf(stderr, "the unloaded plug-in left its log file open\n");
          std::_Exit(1);
        }
        spdlog::error("after unload");
        host.named->warn("after unload");
        const std::string changes = host.Changes();
        if (!changes.empty()) {
          std::fprintf(stderr, "%s\n", changes.c_str());
          std::_Exit(1);
        }
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("replacement"));
        spdlog::drop_all();
        spdlog::shutdown();
        std::exit(CountOf(host.lines.str(), "after unload") == 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

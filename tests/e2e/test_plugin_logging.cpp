// Where the plug-in writes its log, and that it leaves the host's own spdlog
// alone. Where the log goes is decided once per load, so each of those cases
// runs a host process of its own; the spdlog cases load the plug-in into this
// process, which links the same shared spdlog and so shares its registry.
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

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "lorvane_exports.h"
#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"
#include "plugin_log_host.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_system.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;
using lorvane::e2e::CountOf;
using lorvane::e2e::LogFilesIn;
using lorvane::e2e::LogLocationTest;
using lorvane::e2e::LogStemAt;
using lorvane::e2e::PluginPath;
using lorvane::test::ProgramRun;
using lorvane::test::ReadWholeFile;
using lorvane::test::TempDir;

// Whatever already has the name the log would take - here an earlier log of
// the same second - stays as it was, and the new log takes the name with a
// suffix.
TEST_F(LogLocationTest, ExistingLogsAreNotOverwritten) {
  const fs::path folder = scratch_.path() / "logs";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  // Every name of the next minute is taken, so the load lands on one.
  const std::time_t now = std::time(nullptr);
  for (std::time_t when = now - 1; when < now + 60; ++when) {
    std::ofstream(folder / (LogStemAt(when) + ".log")) << "earlier log";
  }
  const ProgramRun run = RunHost({{"LORVANE_LOG_DIR", folder.string()}});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  std::vector<fs::path> suffixed;
  for (const fs::path& file : LogFilesIn(folder)) {
    const std::string name = file.filename().string();
    if (name.ends_with("-1.log")) {
      suffixed.push_back(file);
    } else {
      EXPECT_EQ(ReadWholeFile(file), "earlier log") << name;
    }
  }
  ASSERT_EQ(suffixed.size(), 1u);
  EXPECT_NE(ReadWholeFile(suffixed[0]).find("Lorvane::Initialize"), std::string::npos);
}

// Lines reach the file from the log's own writer thread; a warning or an
// error is in the file before the call that logged it returns, so a host
// that crashes right after it still leaves it there.
TEST_F(LogLocationTest, AnErrorIsInTheFileWhenTheHostCrashesRightAfterIt) {
  const fs::path folder = scratch_.path() / "logs";
  const ProgramRun run = RunHost({{"LORVANE_LOG_DIR", folder.string()}}, "warn-abort");
  EXPECT_NE(run.exit_code, 0) << "the host aborts";
  const std::vector<fs::path> logs = LogFilesIn(folder);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(CountOf(ReadWholeFile(logs[0]), "[error] Speak ignored: the text is null"), 1);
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
        const bool unloaded = !lorvane::test::LibraryIsLoaded(PluginPath());
        if (unloaded && logs.size() == 1 && lorvane::test::FileIsOpen(logs[0])) {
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

// A host process that loads the plug-in, starts speaking and leaves, run
// with its environment pointed into a scratch folder, and the log files it
// leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "library_files.h"
#include "lorvane_test_paths.h"
#include "program_run.h"
#include "temp_dir.h"
#include "text_files.h"

namespace lorvane::e2e {

namespace fs = std::filesystem;

inline std::vector<fs::path> LogFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("KSN_Lorvane_") && name.ends_with(".log")) found.push_back(entry.path());
  }
  return found;
}

// The log file's name for a load at `when`, without ".log".
inline std::string LogStemAt(std::time_t when) { return fmt::format("KSN_Lorvane_{:%FT%H-%M-%S}", fmt::gmtime(when)); }

inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

inline std::string PluginPath() {
  return (fs::path(LORVANE_TEST_STAGE_DIR) / "KSN_Lorvane" / "bin" / test::PluginFile()).string();
}

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A scratch home for one host process: HOME, the temporary folder and the
// settings store point into it, and the log variables are unset unless a
// case sets them.
class LogLocationTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(tmp());
  }

  fs::path home() const { return scratch_.path() / "home"; }
  fs::path tmp() const { return scratch_.path() / "tmp"; }

  // Runs e2e_exit_host in `mode` with `env` added to its environment.
  test::ProgramRun RunHost(const Env& env, const std::string& mode = "exit") const {
    test::ProgramCall call;
    call.program = LORVANE_EXIT_HOST;
    call.args = test::ShellQuote(PluginPath()) + " " + mode;
    call.env = test::TempFolderEnv(tmp());
    call.env.insert(call.env.end(), {{"XDG_STATE_HOME", std::nullopt}, {"LORVANE_LOG_DIR", std::nullopt}});
    call.env.insert(call.env.end(), {{"HOME", home().string()},
                                     {"LORVANE_REGISTRY_DIR", (scratch_.path() / "registry").string()},
                                     {"LORVANE_AUDIO_DEVICE", "null"},
                                     {"LORVANE_LOG_CONSOLE", "0"}});
    call.env.insert(call.env.end(), env.begin(), env.end());
    call.scratch = scratch_.path();
    return test::RunProgram(call);
  }

  test::TempDir scratch_;
};

}  // namespace lorvane::e2e

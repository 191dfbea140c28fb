// Running a program of the build as a process of its own, the way a user or
// a host starts it, and collecting what it wrote and how it ended. Each
// system's runner is in its own folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scoped_env.h"

namespace lorvane::test {

inline constexpr char kProgramOutputFile[] = "program-stdout";

struct ProgramCall {
  std::filesystem::path program;
  // The arguments as a POSIX shell reads one line: words split at blanks,
  // '...' and "..." quoting, backslash escapes, and a # comment to the end.
  // Nothing else of the shell is read; ShellQuote (text_files.h) makes one
  // word of any text.
  std::string args;
  // Variables set (a value) or removed (nullopt) for the program alone.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // The program's current folder; empty: this process's.
  std::filesystem::path working_dir;
  // Standard output into a pipe read to its end, instead of into the file
  // kProgramOutputFile of `scratch`, which stays there after the run.
  bool out_through_pipe = false;
  // A folder for the captured output.
  std::filesystem::path scratch;
};

struct ProgramRun {
  int exit_code;  // -1 when the program did not exit by itself within 60 s
  std::string out;
  std::string err;
};

ProgramRun RunProgram(const ProgramCall& call);

// The variables that point a program's temporary folder at `folder`.
inline std::vector<std::pair<std::string, std::optional<std::string>>> TempFolderEnv(
    const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  for (const char* name : kTempFolderVariables) env.emplace_back(name, folder.string());
  return env;
}

}  // namespace lorvane::test

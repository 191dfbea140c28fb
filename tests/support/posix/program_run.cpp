#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "../program_run.h"
#include "../text_files.h"

namespace lorvane::test {

// The shell reads the argument line as it is. The line ends with a line
// break, so that a trailing comment cannot swallow what follows it; timeout
// ends a hung program with 124, which no test expects.
ProgramRun RunProgram(const ProgramCall& call) {
  const std::filesystem::path out = call.scratch / kProgramOutputFile;
  const std::filesystem::path err = call.scratch / "program-stderr";
  const std::filesystem::path status = call.scratch / "program-status";
  std::string command;
  if (!call.working_dir.empty()) command += "cd " + ShellQuote(call.working_dir.string()) + " && ";
  // env takes its -u options before any assignment; a later change of a
  // variable replaces an earlier one.
  std::map<std::string, std::optional<std::string>> changes;
  for (const auto& [name, value] : call.env) changes[name] = value;
  command += "{ { env";
  for (const auto& [name, value] : changes) {
    if (!value) command += " -u " + name;
  }
  for (const auto& [name, value] : changes) {
    if (value) command += " " + name + "=" + ShellQuote(*value);
  }
  command += " timeout 60 " + ShellQuote(call.program.string()) + " " + call.args + "\n} 2>" +
             ShellQuote(err.string()) + "; echo $? >" + ShellQuote(status.string()) + "; }";
  command += call.out_through_pipe ? " | cat >" : " >";
  command += ShellQuote(out.string());
  const int shell = std::system(command.c_str());
  const bool ran = WIFEXITED(shell) && WEXITSTATUS(shell) == 0;
  const std::string code = ReadWholeFile(status);
  const int exit_code = ran && !code.empty() ? std::atoi(code.c_str()) : -1;
  return {exit_code == 124 ? -1 : exit_code, ReadWholeFile(out), ReadWholeFile(err)};
}

}  // namespace lorvane::test

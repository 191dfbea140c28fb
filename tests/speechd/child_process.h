// A program run by a test: its standard input and output as pipes (or left
// alone), its standard error into a file, extra environment variables, and
// an end that comes in every case (the destructor kills what still runs).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sd_lorvane::test {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::map<std::string, std::string> environment;
  bool pipes = false;       // standard input and output as pipes
  std::string stderr_file;  // empty: the test's own
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes to the child's standard input; false once it has gone.
  bool Write(const std::string& text);
  void CloseInput();

  // One line of the child's standard output, without its "\n"; nothing at
  // its end or when no line came within `timeout`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  // The exit status once the child has ended within `timeout` (a signal
  // that ended it gives 128 + its number); nothing while it runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // SIGTERM, then SIGKILL if it does not end within `grace`.
  void Terminate(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

// Waits up to `timeout` for the process `pid` (a child of ours or not) to
// end, on a descriptor the kernel marks at its exit; whether it ended.
bool AwaitExit(pid_t pid, std::chrono::milliseconds timeout);

// Runs a program to its end (at most `timeout`, then kills it); its exit
// status, or nothing when it had to be killed.
std::optional<int> RunToEnd(const ChildOptions& options, std::chrono::milliseconds timeout);

}  // namespace sd_lorvane::test

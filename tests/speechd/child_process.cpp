/*
 * Starts a program with fork and execve, can wire its standard input and output to pipes, and
 * gives the test line reads, writes, bounded waits and a kill sequence. The argument and
 * environment arrays are built before fork, so the child only calls dup2, open, execve and _exit.
 * Wait reaps the child once, after a pidfd poll, and keeps the status in status_. Terminate and
 * the destructor check that status first, so a child is reaped at most once, and one still running
 * is killed when the object goes.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sd_lorvane::test {

namespace {

// The test's environment with `overrides` put in, built before fork: the
// child of a threaded process may only call async-signal-safe functions.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name is the text before the first '='; a name found in overrides is dropped here, so it
    // appears once, with its override value.
    if (overrides.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline already passed gives 0, so poll returns at once instead of blocking; a negative
  // timeout would make poll wait forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  // With O_CLOEXEC the pipe ends close at execve, so the child keeps only the copies made by dup2,
  // which do not carry the flag.
  if (options.pipes && (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe2 failed");
  }
  std::vector<char*> argv;
  // execve takes char*, hence the const_cast; the strings are still valid in the child's copy of
  // memory when execve reads them.
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = EnvironmentWith(options.environment);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (options.pipes) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
    }
    if (!options.stderr_file.empty()) {
      const int log = open(options.stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) dup2(log, STDERR_FILENO);
    }
    // execve returns only when it fails, and 127 is then the exit status that Wait reports.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.pipes) {
    // The parent closes the child's ends so that reads see end of file once the child exits, and
    // the child sees end of input after CloseInput.
    close(to_child[0]);
    close(from_child[1]);
    input_fd_ = to_child[1];
    output_fd_ = from_child[0];
  }
}

ChildProcess::~ChildProcess() {
  // A child with no stored status gets SIGTERM, then SIGKILL if it has not ended after 5 seconds.
  if (!status_) Terminate(std::chrono::seconds(5));
  CloseInput();
  if (output_fd_ >= 0) close(output_fd_);
}

bool ChildProcess::Write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(input_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // An error other than EINTR, or a write of 0 bytes, gives false; the rest of the text is not
    // sent.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A line already buffered is returned before any poll, so one read holding several lines
    // serves several calls.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd watched{output_fd_, POLLIN, 0};
    const int ready = poll(&watched, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout gives 0 and an error gives -1, and both give nothing; a partial line stays in
    // pending_ for the next call.
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = read(output_fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 is end of file: the child has closed its standard output.
    if (got <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool AwaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  // pidfd_open is reached through syscall; the descriptor it gives becomes readable when the
  // process ends.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;  // gone already
  pollfd exited{fd, POLLIN, 0};
  const int ready = poll(&exited, 1, static_cast<int>(timeout.count()));
  close(fd);
  // Returns true only when poll saw the descriptor ready; 0 means the timeout ran out.
  return ready > 0;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // An ended child stays until it is reaped, so its descriptor can be
  // opened and is marked however late the wait begins.
  if (status_ || pid_ <= 0 || !AwaitExit(pid_, timeout)) return status_;
  int status = 0;
  // A normal exit gives its code, and a signal gives 128 plus its number, so SIGKILL (9) gives
  // 137.
  if (waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

void ChildProcess::Terminate(std::chrono::milliseconds grace) {
  if (status_ || pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Wait returns a value only once the child has been reaped, and then SIGKILL is not needed.
  if (Wait(grace)) return;
  kill(pid_, SIGKILL);
  Wait(std::chrono::seconds(5));
}

std::optional<int> RunToEnd(const ChildOptions& options, std::chrono::milliseconds timeout) {
  ChildProcess child(options);
  const std::optional<int> status = child.Wait(timeout);
  // A child that had to be killed is reaped, but its status is dropped, so the caller gets
  // nothing.
  if (!status) child.Terminate(std::chrono::seconds(1));
  return status;
}

}  // namespace sd_lorvane::test

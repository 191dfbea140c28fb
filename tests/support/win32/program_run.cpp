/*
 * Starts a program as its own Windows process with the same contract as the POSIX runner. The
 * argument line is split into words the way a POSIX shell reads it, and each word is requoted for
 * the C runtime's reader. The environment block is this process's environment with the call's
 * changes applied. Standard input comes from NUL and errors go to a scratch file. Output goes to a
 * file, or to a pipe that a thread drains while the parent waits at most 60 s.
 */
#include <windows.h>

#include <cwctype>
#include <stdexcept>
#include <thread>
#include <utility>

#include "../program_run.h"
#include "../text_files.h"

namespace lorvane::test {
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // A first call with no buffer returns the wide length the text needs; the second fills exactly
  // that much.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The words of an argument line, read as a POSIX shell reads them.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Blanks end an open word, and a '#' starts a comment only where no word is open, so a#b stays
    // one word.
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '#' && !in_word) {
      while (i < line.size() && line[i] != '\n') ++i;
    } else if (c == '\'') {
      // Setting in_word keeps an empty quoted word, so a '' b gives three words; an unclosed quote
      // takes the rest of the line.
      in_word = true;
      for (++i; i < line.size() && line[i] != '\''; ++i) word += line[i];
    } else if (c == '"') {
      in_word = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Only ", \, $ and ` can be escaped here: "a\nb" keeps its backslash, while "a\"b" gives
        // a"b.
        const bool escape =
            line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos;
        word += line[escape ? ++i : i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      in_word = true;
      // A backslash and the line break after it vanish together; before any other character the
      // backslash keeps that character literal.
      if (line[++i] != '\n') word += line[i];
    } else {
      in_word = true;
      word += c;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// One argument quoted for the C runtime's command-line reader: backslashes
// double only before a quote.
std::wstring QuoteForCommandLine(const std::wstring& arg) {
  // An empty word must still be quoted as "", or the program would not see it.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes wait for the next character: before a quote they double and one more escapes it,
    // so a\"b becomes a\\\"b.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  // Names compare regardless of case, so Path and PATH match.
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// This process's environment with the call's changes, as CreateProcessW
// takes it: NAME=value strings, each ended, then one more end.
std::wstring EnvironmentBlock(const ProgramCall& call) {
  std::vector<std::wstring> entries;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) entries.emplace_back(entry);
  FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : call.env) {
    const std::wstring wide_name = Wide(name);
    // Matching entries go first, so a later change of a name replaces an earlier one, and nullopt
    // only removes.
    std::erase_if(entries, [&](const std::wstring& entry) {
      const std::size_t equals = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
      return equals != std::wstring::npos && SameName(entry.substr(0, equals), wide_name);
    });
    if (value) entries.push_back(wide_name + L"=" + Wide(*value));
  }
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

Handle InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ProgramRun RunProgram(const ProgramCall& call) {
  std::wstring command_line = QuoteForCommandLine(call.program.wstring());
  for (const std::string& word : SplitWords(call.args)) command_line += L" " + QuoteForCommandLine(Wide(word));

  const std::filesystem::path out_file = call.scratch / kProgramOutputFile;
  const std::filesystem::path err_file = call.scratch / "program-stderr";
  Handle input = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  Handle error = InheritableFile(err_file, GENERIC_WRITE, CREATE_ALWAYS);
  Handle output;
  Handle pipe_reader;
  if (call.out_through_pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(pipe_reader.out(), output.out(), &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    // Only the write end goes to the program.
    SetHandleInformation(pipe_reader.get(), HANDLE_FLAG_INHERIT, 0);
  } else {
    output = InheritableFile(out_file, GENERIC_WRITE, CREATE_ALWAYS);
  }
  if (!input.valid() || !output.valid() || !error.valid()) throw std::runtime_error("cannot open the program's files");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  std::wstring environment = EnvironmentBlock(call);
  const std::wstring folder = call.working_dir.wstring();
  PROCESS_INFORMATION process{};
  // An empty folder passes null, so the program starts in this process's current folder.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + call.program.string() + ": error " + std::to_string(GetLastError()));
  }
  Handle process_handle(process.hProcess);
  Handle thread_handle(process.hThread);
  // Only the program holds the write ends now, so the pipe ends with it.
  output.Close();
  error.Close();

  std::string piped;
  std::thread reader;
  if (call.out_through_pipe) {
    // Draining while the parent waits keeps a program that fills the pipe from stalling until the
    // timeout; ReadFile stops once every write end is closed.
    reader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(pipe_reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) piped.append(buffer, got);
    });
  }
  int exit_code = -1;
  // On a timeout or a failed wait, exit_code stays -1.
  if (WaitForSingleObject(process_handle.get(), 60000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process_handle.get(), &code)) exit_code = static_cast<int>(code);
  } else {
    TerminateProcess(process_handle.get(), 1);
    // Waiting for the end releases the program's write end, so the reader can finish before the
    // join.
    WaitForSingleObject(process_handle.get(), INFINITE);
  }
  if (reader.joinable()) reader.join();
  return {exit_code, call.out_through_pipe ? piped : ReadWholeFile(out_file), ReadWholeFile(err_file)};
}

}  // namespace lorvane::test

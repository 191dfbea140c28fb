// Small helpers for tests that read what a program wrote and run host
// processes through the shell.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lorvane::test {

// The whole content of a file as bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `text` as one word for the POSIX shell, whatever it holds.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace lorvane::test

// sd_lorvane started the way speech-dispatcher starts it: its configuration
// file as the argument, the protocol over pipes. Messages are read as the
// server reads them: lines up to one whose fourth character is a blank.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace sd_lorvane::test {

// Stands for the module's own temporary folder in a configuration text.
inline constexpr char kFolderToken[] = "@FOLDER@";

// The module's configuration for the deterministic tone voices of the test
// stage, playing into @FOLDER@/speech.wav (paced, as a sound card plays),
// with `extra` lines after it.
std::string ToneVoicesConfig(const std::string& extra = "");

class ModuleUnderTest {
 public:
  // Starts the module on `config_text`, @FOLDER@ replaced.
  explicit ModuleUnderTest(const std::string& config_text);
  // Ends the module's input and fails the test when its log holds a
  // sanitizer's report.
  ~ModuleUnderTest();

  const lorvane::test::TempDir& folder() const { return folder_; }
  ChildProcess& process() { return *process_; }

  void Send(const std::string& text);
  // The next message; empty (with a test failure) when none came in time.
  std::vector<std::string> ReadMessage();
  // The next message, which must be exactly `lines`.
  void Expect(const std::vector<std::string>& lines);
  // INIT, answered with 299.
  void Init();
  // What the module wrote to its log.
  std::string Log() const;

 private:
  lorvane::test::TempDir folder_;
  std::unique_ptr<ChildProcess> process_;
};

// The first report of a sanitizer (address, leak, thread, undefined behaviour)
// in `log`; empty when there is none.
std::string SanitizerReport(const std::string& log);

// Long enough that it still speaks when the test acts on its first mark.
std::string LongMarkedText(int words);

}  // namespace sd_lorvane::test

// A host of the staged plug-in, as an application is one: the library loaded
// by path and its ten exports resolved by name.
//
// The plug-in is loaded once per test process, from a copy of the test stage
// in a temporary folder, after the environment has been pointed at that
// folder: its log file, its settings store and the paced WAV device.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../support/plugin_exports.h"
#include "nxapi/nxapi.h"

namespace lorvane::e2e {

using Exports = test::PluginExports;

// Everything the index callback reported, with a way to wait for it.
class IndexLog {
 public:
  void Add(int index);
  std::vector<int> Values();
  void Clear();
  // Waits until `count` values with `value` have arrived; false on time-out.
  bool WaitFor(int value, int count = 1, int timeout_ms = 10000);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> values_;
};

// The process-wide plug-in and its folders.
struct Plugin {
  Exports fn;
  std::filesystem::path root;        // the temporary folder of this process
  std::filesystem::path stage;       // the copied add-ons folder (voices in it)
  std::filesystem::path plugin_dir;  // stage/KSN_Lorvane/bin (no lex folder)
  std::filesystem::path log_dir;     // LORVANE_LOG_DIR of the plug-in
  std::filesystem::path device_wav;  // what the paced device played last
};

// Loads the plug-in on first use; fails the test when it cannot.
Plugin& LoadedPlugin();

// The index callback the tests install, and what it saw.
IndexLog& Indexes();
void RecordIndex(int index);

// The plug-in's log file (there is one per load) as text.
std::string ReadLogFile();

// Sample count of a WAV file's data, 0 when it cannot be read.
long WavSamples(const std::filesystem::path& path);

}  // namespace lorvane::e2e

// Each test starts with the plug-in initialized on the voices two levels
// above its folder and the test's index callback set, and ends terminated.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace lorvane::e2e {

// How often `value` occurs in `values` (marks and ends a callback saw).
inline int Count(const std::vector<int>& values, int value) {
  return static_cast<int>(std::count(values.begin(), values.end(), value));
}

// Word lengths of the tone engine make these last ~0.1 s per word.
inline const char kTwoMarks[] = "one <mark name=\"1\"/> two <mark name=\"2\"/> three";

// Mark 1 after the first word, mark 2 after the third, mark 9 at the end of
// some four seconds of speech.
inline std::string LongText() {
  std::string text = "alpha <mark name=\"1\"/> bravo charlie <mark name=\"2\"/>";
  for (int i = 0; i < 40; ++i) text += " word";
  return text + " <mark name=\"9\"/> end";
}

class PluginTest : public testing::Test {
 protected:
  void SetUp() override {
    Plugin& plugin = LoadedPlugin();
    fn_ = plugin.fn;
    fn_.SetCallback(&RecordIndex);
    ASSERT_EQ(fn_.InitializeDLL(""), 0);
    Indexes().Clear();
  }
  void TearDown() override {
    fn_.Stop();
    fn_.TerminateDLL();
    fn_.SetCallback(nullptr);
  }

  // Speaks `text` and waits for the end of the request (for `ends` values
  // of -1, when marks that are not numbers give -1 as well).
  std::vector<int> SpeakAndWait(const std::string& text, int ends = 1) {
    Indexes().Clear();
    EXPECT_EQ(fn_.Speak(text.c_str()), 0);
    EXPECT_TRUE(Indexes().WaitFor(-1, ends)) << text;
    return Indexes().Values();
  }

  static std::string DeviceAudio() {
    std::ifstream file(LoadedPlugin().device_wav, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  Exports fn_{};
};

}  // namespace lorvane::e2e

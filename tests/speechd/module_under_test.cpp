/*
 * Runs the module as a child process on a configuration written into its own temporary folder,
 * speaks its line protocol over pipes, and checks its log for sanitizer reports when it ends. The
 * constructor puts the folder in place of the token, writes the file and starts the process. Send,
 * ReadMessage, Expect and Init then talk over the child's pipes. The destructor closes the
 * module's input and waits for it to end before it scans the log.
 */
#include "module_under_test.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "speechd_test_paths.h"

namespace sd_lorvane::test {

namespace {

// Generous: only a module that hangs or died gets near it.
constexpr std::chrono::seconds kMessageTimeout{30};

}  // namespace

std::string ToneVoicesConfig(const std::string& extra) {
  const std::string stage = SD_TEST_TONE_STAGE_DIR;
  return "LorvanePlugin \"" + stage + "/KSN_Lorvane/bin/libKSN_Lorvane.so\"\n" + "LorvaneVoices \"" + stage + "\"\n" +
         "LorvaneAudioDevice \"wav:" + kFolderToken + "/speech.wav\"\n" + extra;
}

ModuleUnderTest::ModuleUnderTest(const std::string& config_text) {
  std::string text = config_text;
  // After each replacement the search starts again at the same position, so every copy of the
  // token is replaced.
  for (std::size_t at = text.find(kFolderToken); at != std::string::npos; at = text.find(kFolderToken, at)) {
    text.replace(at, std::strlen(kFolderToken), folder_.str());
  }
  const std::string config = folder_.Write("lorvane.conf", text).string();
  ChildOptions options;
  options.argv = {SD_LORVANE_PATH, config};
  options.pipes = true;
  options.stderr_file = (folder_.path() / "module.log").string();
  options.environment = {{"LORVANE_LOG_DIR", folder_.str()},
                         {"LORVANE_REGISTRY_DIR", (folder_.path() / "registry").string()}};
  process_ = std::make_unique<ChildProcess>(options);
}

ModuleUnderTest::~ModuleUnderTest() {
  process_->CloseInput();
  // Waiting lets the module finish writing its log before the log is scanned; the child's own
  // destructor kills it if it is still running.
  process_->Wait(kMessageTimeout);
  const std::string report = SanitizerReport(Log());
  if (!report.empty()) ADD_FAILURE() << report;
}

void ModuleUnderTest::Send(const std::string& text) { ASSERT_TRUE(process_->Write(text)) << Log(); }

std::vector<std::string> ModuleUnderTest::ReadMessage() {
  std::vector<std::string> lines;
  for (;;) {
    const std::optional<std::string> line = process_->ReadLine(kMessageTimeout);
    if (!line) {
      ADD_FAILURE() << "no whole message from the module; lines so far: " << lines.size() << "\n" << Log();
      return {};
    }
    lines.push_back(*line);
    // A line shorter than four characters, or one with a blank as its fourth character, ends the
    // message: "299 OK LOADED SUCCESSFULLY" ends one, and a line such as "200-x" continues it.
    if (line->size() < 4 || (*line)[3] == ' ') return lines;
  }
}

void ModuleUnderTest::Expect(const std::vector<std::string>& lines) { EXPECT_EQ(ReadMessage(), lines); }

void ModuleUnderTest::Init() {
  Send("INIT\n");
  const std::vector<std::string> reply = ReadMessage();
  ASSERT_FALSE(reply.empty());
  ASSERT_EQ(reply.back(), "299 OK LOADED SUCCESSFULLY") << Log();
}

std::string ModuleUnderTest::Log() const {
  std::ifstream file(folder_.path() / "module.log");
  std::ostringstream text;
  text << file.rdbuf();
  return "module log:\n" + text.str();
}

std::string SanitizerReport(const std::string& log) {
  for (const char* marker :
       {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer", "runtime error:"}) {
    const std::size_t at = log.find(marker);
    // The markers are tried in the listed order, so an address report wins even when a later
    // marker appears earlier in the log; at most 4000 characters are returned.
    if (at != std::string::npos) return log.substr(at, 4000);
  }
  return {};
}

std::string LongMarkedText(int words) {
  std::string text = "<speak>";
  // For words = 2 the result is <speak>word1 <mark name="m1"/>word2 <mark name="m2"/></speak>.
  for (int i = 1; i <= words; ++i) text += "word" + std::to_string(i) + " <mark name=\"m" + std::to_string(i) + "\"/>";
  return text + "</speak>";
}

}  // namespace sd_lorvane::test

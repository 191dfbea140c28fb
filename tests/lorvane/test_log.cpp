// The plug-in log: source locations of log calls, the level setting, the log
// file and the plug-in's own logger that LoggingSetup installs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "log/deferred_file_sink.h"
#include "log/log.h"
#include "log/log_writer.h"
#include "log/logging_setup.h"
#include "platform/private_files.h"
#include "platform/settings_store.h"
#include "spdlog_capture.h"
#include "standard_output.h"

namespace {

using lorvane::test::ScopedEnv;
using lorvane::test::SpdlogCapture;
using lorvane::test::TempDir;
using lorvane_log::QualifiedName;

// QualifiedName keeps only the qualified function name. It drops the return type and the parameter
// list, a trailing "[with ...]" template note, and the "::<lambda()>" suffix. For example,
// "Lorvane::Initialize()::<lambda()>" gives "Lorvane::Initialize", so a line logged from inside a
// lambda names the function that encloses it.
TEST(FunctionName, CutsTheQualifiedNameOutOfTheSignature) {
  struct Case {
    const char* signature;
    const char* name;
  } cases[] = {
      {"void Lorvane::Initialize(const string&)", "Lorvane::Initialize"},
      {"static void SpeechEngine::EventProc(VOICE_INFO*, int, EVENT_PARAM*)", "SpeechEngine::EventProc"},
      {"T ResourceManager<T>::GetResourceByKey(const string&) const [with T = resource::X]",
       "ResourceManager<T>::GetResourceByKey"},
      {"std::vector<resource::voice_loader::VoiceResource, std::allocator<V> > "
       "resource::voice_loader::GetAllVoices(const string&)",
       "resource::voice_loader::GetAllVoices"},
      {"Lorvane::Initialize()::<lambda()>", "Lorvane::Initialize"},
      {"void Task::operator()()", "Task::operator()"},
      {"int main()", "main"},
      // clang spells anonymous namespaces with a space and parentheses.
      {"void (anonymous namespace)::Helper::Run(int)", "(anonymous namespace)::Helper::Run"},
  };
  // Each failure prints the signature it came from, so a broken case can be found among the rest.
  for (const Case& c : cases) EXPECT_EQ(QualifiedName(c.signature), c.name) << c.signature;

  // Being static constexpr, FunctionName must do its cut in a constant expression. Unlike
  // QualifiedName above, it also drops the anonymous-namespace prefix in both spellings,
  // "{anonymous}::" and "(anonymous namespace)::", leaving "Helper::Run".
  static constexpr lorvane_log::FunctionName anonymous("void {anonymous}::Helper::Run(int)");
  EXPECT_STREQ(anonymous.c_str(), "Helper::Run");
  static constexpr lorvane_log::FunctionName clang_anonymous("void (anonymous namespace)::Helper::Run(int)");
  EXPECT_STREQ(clang_anonymous.c_str(), "Helper::Run");
}

namespace sample {
// Gives the log macro a nested, qualified function to record, so the test can check the namespace
// and struct in the name.
struct Component {
  static int Report() {
    LV_INFO("report {}", 7);
    // This is the line of the LV_INFO call just above, so the test compares against it without a
    // hard-coded number that would break whenever lines move.
    return __LINE__ - 1;
  }
};
}  // namespace sample

// One captured line must carry the level, the exact call line, the qualified function and this
// file.
TEST(LogMacros, CarryFileLineAndQualifiedFunction) {
  SpdlogCapture capture;
  const int line = sample::Component::Report();
  const auto lines = capture.Matching("report 7");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, spdlog::level::info);
  EXPECT_EQ(lines[0].line, line);
  EXPECT_EQ(lines[0].function, "sample::Component::Report");
  // The recorded file may include a folder prefix, so only the file name is looked for.
  EXPECT_NE(lines[0].file.find("test_log.cpp"), std::string::npos);
}

// Speech threads log while the logger is replaced (a test's capture, a new
// setup): every line lands in exactly one of the loggers, none is lost.
TEST(LogMacros, LinesFromManyThreadsSurviveTheLoggerBeingReplaced) {
  // 4 threads × 2000 lines gives the 8000 lines that must be counted across all captures at the
  // end.
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 2000;
  SpdlogCapture first;
  std::vector<std::unique_ptr<SpdlogCapture>> replacements;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // running is captured by reference; the main thread keeps installing new captures until this
    // count reaches zero.
    threads.emplace_back([&running] {
      for (int i = 0; i < kLinesEach; ++i) LV_INFO("threaded line {}", i);
      // Decremented only after a thread's last line, so loggers keep being replaced for as long as
      // any thread is still logging.
      --running;
    });
  }
  while (running > 0) replacements.push_back(std::make_unique<SpdlogCapture>());
  // Joined before counting, so no line is still in flight when the captures are read.
  for (std::thread& thread : threads) thread.join();

  // Each line must land in exactly one logger: the first capture plus every replacement must add
  // up to kThreads * kLinesEach, with none lost and none counted twice.
  std::size_t lines = first.Matching("threaded line").size();
  for (const auto& capture : replacements) lines += capture->Matching("threaded line").size();
  EXPECT_EQ(lines, static_cast<std::size_t>(kThreads * kLinesEach));
  while (!replacements.empty()) replacements.pop_back();  // each puts back the one before it
}

// A scratch settings store for each test.
class LogSettingsTest : public ::testing::Test {
 protected:
  // Writes "LogLevel" with any type.
  void StoreLevel(std::uint32_t type, const void* data, std::uint32_t size) {
    // CreateKey and SetValue report success as 0, and each is asserted so a failed write stops the
    // test before any level is read.
    std::unique_ptr<platform::SettingsKey> key;
    ASSERT_EQ(platform::SettingsStore::CreateKey(platform::Hive::kCurrentUser, kLogSettingsKey, &key), 0u);
    ASSERT_EQ(key->SetValue(kLogLevelValue, type, data, size), 0u);
  }
  // Stores the level as a 4-byte DWORD, the type the level reader accepts.
  void StoreLevel(std::uint32_t level) { StoreLevel(platform::kRegDword, &level, sizeof level); }

  // Members are built in declaration order, so the scratch folder exists before registry_env_
  // points LORVANE_REGISTRY_DIR at it, and the capture starts last.
  TempDir registry_;
  ScopedEnv registry_env_{"LORVANE_REGISTRY_DIR", registry_.str().c_str()};
  SpdlogCapture capture_;
};

// AddRegistryEntries writes the default 1 only when no value exists. A stored 4 survives the
// second call and is the value read back.
TEST_F(LogSettingsTest, FirstRunCreatesTheDefaultLevelAndLaterRunsKeepIt) {
  EXPECT_TRUE(AddRegistryEntries());
  EXPECT_TRUE(capture_.Has(spdlog::level::info, "Created LogLevel registry entry with default value: 1"));
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);

  StoreLevel(4);
  EXPECT_TRUE(AddRegistryEntries());
  EXPECT_TRUE(capture_.Has(spdlog::level::info, "LogLevel registry entry already exists with value: 4"));
  EXPECT_EQ(GetLogLevelFromRegistry(), 4);
  EXPECT_TRUE(capture_.Has(spdlog::level::debug, "Retrieved LogLevel from registry: 4"));
}

// Without AddRegistryEntries the key was never created, so reading falls back to 1 and warns with
// the open error's code.
TEST_F(LogSettingsTest, MissingKeyGivesTheDefaultWithAWarning) {
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);
  EXPECT_TRUE(capture_.Has(spdlog::level::warn, "Failed to open registry key: 2"));
}

// Each bad value must still give the default 1, and each has its own warning.
TEST_F(LogSettingsTest, UnusableValuesGiveTheDefaultWithTheirWarning) {
  // The size 2 covers "0" and its terminator, and the value is stored as a string, so the type
  // check rejects it before its content matters.
  StoreLevel(platform::kRegString, "0", 2);
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);
  EXPECT_TRUE(capture_.Has(spdlog::level::warn, "LogLevel registry value has incorrect type: 1"));

  // Data longer than the 4 bytes the level is read into.
  StoreLevel(platform::kRegString, "debug", 6);
  // "debug" plus its terminator is 6 bytes. That does not fit the 4-byte buffer, so the read
  // itself fails.
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);
  EXPECT_TRUE(capture_.Has(spdlog::level::warn, "Failed to read LogLevel registry value: 234"));

  // A level the logger has no name for.
  StoreLevel(9);
  // 9 is stored with the right DWORD type but lies outside the accepted levels, so only the range
  // check catches it.
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);
  EXPECT_TRUE(capture_.Has(spdlog::level::warn, "LogLevel registry value out of range: 9"));
}

// The text with every digit turned into '9', to compare against a shape.
std::string Shape(std::string text) {
  // Every digit is mapped to '9', so timestamps and line numbers can be compared by their layout.
  // For example, "12:05" becomes "99:99".
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '9';
  }
  return text;
}

// A regular file named "registry" stands where the store's folder should be, so key creation
// fails. AddRegistryEntries then returns false, and reading still gives 1.
TEST(LogSettingsStore, ThatCannotBeWrittenLeavesTheDefaultLevel) {
  TempDir scratch;
  // A file where the store's folder should be: no key can be created.
  ScopedEnv registry_env("LORVANE_REGISTRY_DIR", scratch.Write("registry", "").string().c_str());
  SpdlogCapture capture;
  EXPECT_FALSE(AddRegistryEntries());
  EXPECT_TRUE(capture.Contains("Failed to create/open registry key: "));
  EXPECT_EQ(GetLogLevelFromRegistry(), 1);
}

std::string ReadFile(const std::string& path) {
  // Binary mode returns CR LF bytes unchanged, which the CR LF checks below depend on.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The file name must have the fixed layout and hold a UTC time between the moments taken just
// before and just after creation.
TEST(LogFile, IsCreatedInTheLogFolderAndNamedAfterTheUtcTime) {
  TempDir folder;
  ScopedEnv log_dir("LORVANE_LOG_DIR", folder.str().c_str());
  // The same clock as the name's: time() reads a coarse clock that can lag
  // the precise one by a tick, across a second's change.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  // before and after come from the same clock as the name and are truncated to whole seconds, so
  // the name's second must fall between them.
  const std::time_t before = now();
  const platform::PrivateFile log_file = CreateLogFile();
  const std::time_t after = now();

  ASSERT_NE(log_file.file, nullptr) << log_file.problem;
  EXPECT_TRUE(std::filesystem::is_regular_file(log_file.path));
  EXPECT_EQ(std::filesystem::path(log_file.path).parent_path(), folder.path());
  const std::string name = std::filesystem::path(log_file.path).filename().string();
  // Checking the shape first gives a readable failure before sscanf tries to parse the name.
  ASSERT_EQ(Shape(name), "KSN_Lorvane_9999-99-99T99-99-99.log") << name;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // sscanf returns the number of fields it filled, so 6 means all six date and time parts were
  // read.
  ASSERT_EQ(std::sscanf(name.c_str(), "KSN_Lorvane_%4d-%2d-%2dT%2d-%2d-%2d.log", &year, &month, &day, &hour, &minute,
                        &second),
            6);
  namespace chrono = std::chrono;
  // sys_days counts from the system clock's epoch without any time zone. A name written in local
  // time would therefore fall outside [before, after] wherever the zone is not UTC.
  const chrono::sys_seconds stamp = chrono::sys_days{chrono::year{year} / month / day} + chrono::hours{hour} +
                                    chrono::minutes{minute} + chrono::seconds{second};
  const std::time_t named = chrono::system_clock::to_time_t(stamp);
  EXPECT_GE(named, before);
  EXPECT_LE(named, after);
}

// The log folder is asked for beneath a regular file, so it cannot be created. No FILE is
// returned, and problem names the folder.
TEST(LogFile, FolderThatCannotBeMadeGivesNoFileAndSaysWhy) {
  TempDir scratch;
  const std::string blocked = scratch.Write("not-a-folder", "").string() + "/logs";
  ScopedEnv log_dir("LORVANE_LOG_DIR", blocked.c_str());
  const platform::PrivateFile log_file = CreateLogFile();
  EXPECT_EQ(log_file.file, nullptr);
  EXPECT_NE(log_file.problem.find("cannot create log folder " + blocked), std::string::npos) << log_file.problem;
}

// LoggingSetup in scratch folders; the plug-in's logger it installs is put
// back after each test. A host logger and default logger stand beside it.
// The file sink holds lines in memory until a flush, a warning or an error.
class DeferredSinkTest : public ::testing::Test {
 protected:
  // Each test gets its own sink file in a scratch folder, owned by a DeferredFileSink and written
  // through a logger that has only that sink.
  void SetUp() override {
    platform::PrivateFile file = platform::CreatePrivateFile(folder_.str(), "sink", ".log");
    ASSERT_TRUE(file.file) << file.problem;
    path_ = file.path;
    // The FILE is moved into the sink, which then owns it; the test only reads the file back by
    // path.
    sink_ = std::make_shared<lorvane_log::DeferredFileSink>(std::move(file.file));
    // "\n" on every system (spdlog ends lines with "\r\n" on Windows).
    sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::local, "\n"));
    logger_ = std::make_shared<spdlog::logger>("sink_test", sink_);
    // At trace, the logger passes every level on, so whether a line is held or written is decided
    // by the sink alone.
    logger_->set_level(spdlog::level::trace);
  }
  std::string Written() const { return ReadFile(path_); }

  TempDir folder_;
  std::string path_;
  std::shared_ptr<lorvane_log::DeferredFileSink> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

// The debug and info lines stay in memory until the warning. The warning then writes them in
// order, ahead of itself. A flush writes the held info line, and an error is written at once.
TEST_F(DeferredSinkTest, HoldsLinesUntilAFlushAndWritesAWarningWithEverythingBeforeIt) {
  logger_->debug("first");
  logger_->info("second");
  EXPECT_EQ(Written(), "") << "nothing reaches the file before a flush";
  logger_->warn("third");
  EXPECT_EQ(Written(), "debug first\ninfo second\nwarning third\n");
  logger_->info("fourth");
  logger_->flush();
  EXPECT_EQ(Written(), "debug first\ninfo second\nwarning third\ninfo fourth\n");
  logger_->error("fifth");
  EXPECT_NE(Written().find("error fifth"), std::string::npos);
}

// One info line plus kHeldLines debug lines is one more than the buffer holds. The oldest debug
// line ("detail 0") is dropped, the info line is kept, and exactly kHeldLines lines stay held.
TEST_F(DeferredSinkTest, AFullBufferDropsTheOldestDebugLinesAndWritesOutWhenNoneAreLeft) {
  const std::size_t limit = lorvane_log::DeferredFileSink::kHeldLines;
  logger_->info("kept info");
  for (std::size_t i = 0; i < limit; ++i) logger_->debug("detail {}", i);
  EXPECT_EQ(sink_->held_lines(), limit);
  logger_->flush();
  const std::string written = Written();
  EXPECT_NE(written.find("info kept info\n"), std::string::npos);
  EXPECT_EQ(written.find("debug detail 0\n"), std::string::npos) << "the oldest detail made room";
  EXPECT_NE(written.find("debug detail " + std::to_string(limit - 1) + "\n"), std::string::npos);

  // Only lines that may not be dropped: the sink writes them out.
  for (std::size_t i = 0; i <= limit; ++i) logger_->info("line {}", i);
  // By the time limit + 1 info lines have been logged, the buffer has filled with lines it may not
  // drop. The sink then writes everything out, leaving 0 held, and the last line is in the file.
  EXPECT_EQ(sink_->held_lines(), 0u);
  EXPECT_NE(Written().find("info line " + std::to_string(limit) + "\n"), std::string::npos);
}

// A line held unformatted keeps copies of its text, its own time and its
// place among the lines formatted at once.
TEST_F(DeferredSinkTest, AHeldLineIsFormattedWhenWrittenWithItsCopiedTextAndItsOwnTime) {
  // "%E%e" writes the epoch seconds followed by the three-digit millisecond part, which together
  // read as one number of milliseconds since the epoch.
  sink_->set_pattern("%E%e %l %v");
  char buffer[] = "original";
  const char* text = buffer;
  // The const char* argument is held as a std::string, so the line owns a copy of the text. It is
  // formatted only when written.
  sink_->Hold(std::make_unique<lorvane_log::DeferredLine<std::string, int>>(
      "sink_test", spdlog::source_loc{}, spdlog::level::info, "held {} {}", text, 7));
  // The caller's buffer is overwritten after the line is held. The written text must still say
  // "original".
  std::snprintf(buffer, sizeof buffer, "changed");
  // The 30 ms gap, checked as at least 25 ms to allow for timer slack, shows that the held line
  // kept the time it was logged.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  logger_->warn("written");
  std::istringstream lines(Written());
  long long held_ms = 0, written_ms = 0;
  std::string held_level, held_text, written_level, written_text;
  // Reads the number and the level word; getline then takes the rest with its leading space, so
  // the level and text join as "info held original 7".
  lines >> held_ms >> held_level;
  std::getline(lines, held_text);
  lines >> written_ms >> written_level;
  std::getline(lines, written_text);
  EXPECT_EQ(held_level + held_text, "info held original 7");
  EXPECT_EQ(written_level + written_text, "warning written");
  EXPECT_GE(written_ms - held_ms, 25) << "the held line has the time it was logged, not the time it was written";
}

// held_sink is the file sink only when it is the logger's sole sink. With a console beside it, the
// result is nullptr, and lines are formatted as they are logged.
TEST(LogWriterSinks, OnlyALoneFileSinkTakesLinesUnformatted) {
  TempDir folder;
  platform::PrivateFile file = platform::CreatePrivateFile(folder.str(), "alone", ".log");
  ASSERT_TRUE(file.file) << file.problem;
  auto file_sink = std::make_shared<lorvane_log::DeferredFileSink>(std::move(file.file));
  auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
  EXPECT_EQ(lorvane_log::LogWriter("alone", {file_sink}).held_sink(), file_sink.get());
  // A console shows every line as it is logged.
  EXPECT_EQ(lorvane_log::LogWriter("both", {console, file_sink}).held_sink(), nullptr);
}

class LoggingSetupTest : public ::testing::Test {
 protected:
  // A host logger at warn is registered and a host default is installed, so the tests can check
  // that LoggingSetup changes neither.
  LoggingSetupTest() {
    host_->set_level(spdlog::level::warn);
    spdlog::register_logger(host_);
    spdlog::set_default_logger(host_default_);
  }
  // Puts back the plug-in logger captured in previous_, removes the host logger from spdlog's
  // registry, and restores spdlog's own default.
  ~LoggingSetupTest() override {
    lorvane_log::ReplaceLogger(previous_);
    spdlog::drop(host_->name());
    spdlog::set_default_logger(spdlog_default_);
  }

  // Expects exactly one file in the log folder. If there is none, it returns an empty path.
  std::string OnlyLogFile() const {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(logs_.path())) {
      EXPECT_TRUE(found.empty()) << "more than one log file";
      found = entry.path().string();
    }
    return found;
  }

  // previous_ and spdlog_default_ are taken when the fixture is built, before any test has run
  // LoggingSetup.
  std::shared_ptr<spdlog::logger> previous_ = lorvane_log::PluginLogger();
  std::shared_ptr<spdlog::logger> spdlog_default_ = spdlog::default_logger();
  std::shared_ptr<spdlog::logger> host_ = std::make_shared<spdlog::logger>("host");
  std::shared_ptr<spdlog::logger> host_default_ = std::make_shared<spdlog::logger>("host_default");
  TempDir logs_;
  TempDir registry_;
  ScopedEnv log_dir_{"LORVANE_LOG_DIR", logs_.str().c_str()};
  ScopedEnv registry_env_{"LORVANE_REGISTRY_DIR", registry_.str().c_str()};
  // With the console off, the file sink is the lone sink, so lines are held until a flush.
  ScopedEnv console_env_{"LORVANE_LOG_CONSOLE", "0"};
};

// A free function, so the source part of the line ends with a plain "@LogFromSetupTest".
void LogFromSetupTest() { LV_DEBUG("debug line {}", 42); }

TEST_F(LoggingSetupTest, LeavesTheHostsLoggersAndTheRegistryAlone) {
  LoggingSetup();
  ASSERT_NE(lorvane_log::PluginLogger(), nullptr);
  // The plug-in logger is named "multi_sink" but is not registered with spdlog, so spdlog::get
  // cannot find it and it cannot clash with the host's names.
  EXPECT_EQ(lorvane_log::PluginLogger()->name(), "multi_sink");
  EXPECT_EQ(spdlog::default_logger(), host_default_);
  // info is a new spdlog logger's default level, so this shows setup left the host default
  // untouched.
  EXPECT_EQ(host_default_->level(), spdlog::level::info);
  EXPECT_EQ(host_->level(), spdlog::level::warn);
  EXPECT_EQ(spdlog::get("multi_sink"), nullptr);
}

TEST_F(LoggingSetupTest, WritesTheFilePatternWithCrLfAtTheStoredLevel) {
  LoggingSetup();
  for (const spdlog::sink_ptr& sink : lorvane_log::PluginLogger()->sinks()) {
    EXPECT_EQ(std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(sink), nullptr) << "no console under test";
  }
  LogFromSetupTest();
  LV_TRACE("trace line");

  // Writes the held lines to the file before it is read.
  lorvane_log::FlushLog();
  const std::string content = ReadFile(OnlyLogFile());
  const std::size_t message = content.find("[debug] debug line 42 *** test_log.cpp:");
  ASSERT_NE(message, std::string::npos) << content;
  // The line before it ends with CR LF too.
  ASSERT_GE(message, 26u);
  EXPECT_EQ(Shape(content.substr(message - 26, 26)), "\r\n[99/99/99 99:99:99.999] ") << content;
  const std::size_t line_end = content.find("\r\n", message);
  ASSERT_NE(line_end, std::string::npos) << "lines end with CR LF";
  const std::string source = content.substr(message, line_end - message);
  EXPECT_TRUE(source.ends_with("@LogFromSetupTest")) << source;
  // The line number's digits are shaped away, leaving the file, the number's position and the
  // function.
  EXPECT_EQ(Shape(source.substr(source.find("cpp:"))), "cpp:999@LogFromSetupTest") << source;
  // First run: the level was created as 1 (debug), so trace lines are left out.
  EXPECT_NE(content.find("[info] Created LogLevel registry entry with default value: 1"), std::string::npos);
  // At level 1 (debug) trace lines are filtered out, including setup's own "Logging Setup
  // complete".
  EXPECT_EQ(content.find("trace line"), std::string::npos);
  EXPECT_EQ(content.find("Logging Setup complete"), std::string::npos);
}

TEST_F(LoggingSetupTest, ALineHeldUnformattedKeepsTheTextItWasGiven) {
  LoggingSetup();
  char buffer[] = "original";
  const char* text = buffer;
  // LV_INFO goes through the lone file sink, which holds the line. The text is copied at the call,
  // so changing the buffer afterwards does not reach the file.
  LV_INFO("held {} {}", text, 7);
  std::snprintf(buffer, sizeof buffer, "changed");
  lorvane_log::FlushLog();
  EXPECT_NE(ReadFile(OnlyLogFile()).find("[info] held original 7 *** test_log.cpp:"), std::string::npos);
}

TEST_F(LoggingSetupTest, LevelZeroAlsoWritesTraceLines) {
  std::unique_ptr<platform::SettingsKey> key;
  ASSERT_EQ(platform::SettingsStore::CreateKey(platform::Hive::kCurrentUser, kLogSettingsKey, &key), 0u);
  // Level 0 is stored before setup, so setup finds it and keeps it rather than writing the
  // default.
  ASSERT_EQ(key->SetDword(kLogLevelValue, 0), 0u);
  LoggingSetup();
  lorvane_log::FlushLog();
  const std::string content = ReadFile(OnlyLogFile());
  // The completion line is logged at trace, so it appears only when the stored level is 0.
  EXPECT_NE(content.find("[trace] Logging Setup complete *** logging_setup.cpp:"), std::string::npos) << content;
}

TEST_F(LoggingSetupTest, FileThatCannotBeCreatedIsReportedOnceAndNothingReachesStandardOutput) {
  const std::string blocked = registry_.Write("not-a-folder", "").string() + "/logs";
  ScopedEnv missing("LORVANE_LOG_DIR", blocked.c_str());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(LoggingSetup());
  LV_ERROR("nowhere to go");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // find equals rfind only when the message occurs once; the next check makes sure it is present
  // at all.
  EXPECT_EQ(err.find("Log initialization failed: "), err.rfind("Log initialization failed: ")) << err;
  EXPECT_NE(err.find("Log initialization failed: cannot create log folder " + blocked), std::string::npos) << err;
  EXPECT_EQ(out.find("nowhere to go"), std::string::npos) << out;
  // Even without a file, a plug-in logger is installed, so later log calls have a logger to go to.
  EXPECT_EQ(lorvane_log::PluginLogger()->name(), "multi_sink");
}

// Set only in the child process of the exit test: the library destructor below
// then logs the way the plug-in's unload hook does.
bool log_from_library_destructor = false;

// Runs after main returns or exit is called, the way an unload hook logs after the logging
// machinery may already be gone.
__attribute__((destructor)) void LogFromLibraryDestructor() {
  if (log_from_library_destructor) LV_INFO("logged from the destructor");
}

TEST_F(LoggingSetupTest, LogCallsFromLibraryDestructorsAtExitAreDroppedSafely) {
  // The child is a fork: a writer of this process installed there would be
  // replaced, and its flusher thread joined, where that thread does not run.
  lorvane_log::InstallLogWriter(nullptr);
  // The child logs, then calls exit. The destructor's line must be dropped while the child still
  // exits with code 0.
  EXPECT_EXIT(
      {
        log_from_library_destructor = true;
        LoggingSetup();
        LV_INFO("logged before exit");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The parent reads the file the child wrote, since both use the same LORVANE_LOG_DIR. The info
  // line held before exit reached the file.
  const std::string content = ReadFile(OnlyLogFile());
  EXPECT_NE(content.find("logged before exit"), std::string::npos);
  EXPECT_EQ(content.find("logged from the destructor"), std::string::npos);
}

// The console sink is added when standard output is a terminal, unless
// LORVANE_LOG_CONSOLE=0 switches it off; any other value changes nothing.
TEST(HostConsole, IsAStandardOutputTerminalUnlessSwitchedOff) {
  ScopedEnv console("LORVANE_LOG_CONSOLE");
  TempDir scratch;
  // Checks each kind of standard output that StandardOutputKinds provides.
  for (const lorvane::test::StandardOutputKind& kind : lorvane::test::StandardOutputKinds()) {
    SCOPED_TRACE(kind.name);
    // Each result starts as the opposite of what is expected, so a check that never runs cannot
    // pass.
    bool unset = !kind.is_terminal, one = !kind.is_terminal, zero = true;
    {
      // The swap lives only inside this block, so the EXPECTs below run after it has ended.
      const auto swapped = kind.swap(scratch.path());
      ASSERT_TRUE(swapped->ok());
      // nullopt removes the variable altogether, which is different from setting it to "1".
      console.Set(std::nullopt);
      unset = HostHasConsole();
      console.Set("1");
      one = HostHasConsole();
      console.Set("0");
      zero = HostHasConsole();
    }
    EXPECT_EQ(unset, kind.is_terminal);
    EXPECT_EQ(one, kind.is_terminal);
    EXPECT_FALSE(zero);
  }
}

}  // namespace

// SpeechSession with plug-in functions of the test's own: which events a
// message reports, in which order, and what a late or missing end does.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "speech_session.h"

namespace sd_lorvane {
namespace {

// What the session asked of the plug-in, in order: "speak <ssml>", "stop",
// "voice <name>", "attribute <flag> <percent>". The session calls from the
// test's thread only; a thread standing in for the plug-in's reads g_stops.
std::vector<std::string> g_calls;
std::atomic<int> g_stops{0};

int FakeSpeak(const char* ssml) {
  g_calls.push_back(std::string("speak ") + ssml);
  return 0;
}
int FakeStop() {
  g_calls.push_back("stop");
  ++g_stops;
  return 0;
}
void FakeChangeVoice(const char* name) { g_calls.push_back(std::string("voice ") + name); }
int FakeSetAttribute(int flag, int percent) {
  g_calls.push_back("attribute " + std::to_string(flag) + " " + std::to_string(percent));
  return 0;
}

PluginFunctions FakePlugin() {
  PluginFunctions functions;
  functions.Speak = &FakeSpeak;
  functions.Stop = &FakeStop;
  functions.ChangeVoice = &FakeChangeVoice;
  functions.SetAttribute = &FakeSetAttribute;
  return functions;
}

// The numbers the marks got in the last text spoken, in order.
std::vector<int> SpokenMarkNumbers() {
  std::vector<int> numbers;
  for (auto call = g_calls.rbegin(); call != g_calls.rend(); ++call) {
    if (call->rfind("speak ", 0) != 0) continue;
    constexpr std::string_view kMark = "<mark name=\"";
    for (std::size_t at = call->find(kMark); at != std::string::npos; at = call->find(kMark, at + 1)) {
      numbers.push_back(std::stoi(call->substr(at + kMark.size())));
    }
    break;
  }
  return numbers;
}

class SessionTest : public testing::Test {
 protected:
  SessionTest() {
    g_calls.clear();
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    read_fd_ = fds[0];
    writer_ = std::make_unique<EventWriter>(fds[1]);
    write_fd_ = fds[1];
    const EngineRange any{50, 100, 200};
    voices_ = {{"voice-en", "en-US", any, {50, 100, 400}, {0, 100, 500}},
               {"voice-de", "de-DE", any, {50, 100, 400}, {0, 100, 500}}};
    session_ = std::make_unique<SpeechSession>(plugin_, voices_, *writer_, std::chrono::milliseconds(200));
  }
  ~SessionTest() override {
    close(read_fd_);
    close(write_fd_);
  }

  // Everything written so far.
  std::string Written() {
    std::string text;
    char chunk[4096];
    pollfd watched{read_fd_, POLLIN, 0};
    while (poll(&watched, 1, 0) > 0) {
      const ssize_t got = read(read_fd_, chunk, sizeof chunk);
      if (got <= 0) break;
      text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
  }

  PluginFunctions plugin_ = FakePlugin();
  std::vector<Voice> voices_;
  std::unique_ptr<EventWriter> writer_;
  std::unique_ptr<SpeechSession> session_;
  MessageSettings settings_;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

constexpr char kTwoMarks[] = "<speak>a <mark name=\"first\"/>b <mark name=\"second\"/>c</speak>";

TEST_F(SessionTest, MarksInOrderThenTheEndOrTheStopOrPause) {
  struct Case {
    const char* name;
    void (SpeechSession::*interrupt)();
    const char* ending;
  };
  const Case cases[] = {
      {"spoken to the end", nullptr, "702 END\n"},
      {"stopped", &SpeechSession::Stop, "703 STOP\n"},
      {"paused", &SpeechSession::Pause, "704 PAUSE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    session_->Speak(MessageKind::kText, kTwoMarks, settings_);
    const std::vector<int> marks = SpokenMarkNumbers();
    ASSERT_EQ(marks.size(), 2u);
    const int first = marks[0];
    const int second = marks[1];
    session_->OnIndex(first);
    session_->OnIndex(first + 1000);  // no mark of this message
    if (c.interrupt != nullptr) {
      (session_.get()->*c.interrupt)();
      EXPECT_EQ(g_calls.back(), "stop");
    }
    // A mark the plug-in still delivers after a stop is not reported.
    session_->OnIndex(second);
    session_->OnIndex(-1);
    const std::string expected_second = c.interrupt == nullptr ? "700-second\n700 INDEX MARK\n" : "";
    EXPECT_EQ(Written(), "200 OK SPEAKING\n701 BEGIN\n700-first\n700 INDEX MARK\n" + expected_second + c.ending);
  }
}

TEST_F(SessionTest, NothingSpeaksNothingIsSentAndThePluginIsLeftAlone) {
  session_->Stop();
  session_->Pause();
  session_->OnIndex(-1);
  session_->OnIndex(0);
  session_->OnIndex(5);
  EXPECT_EQ(Written(), "");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SessionTest, EachMessageHasMarkNumbersOfItsOwn) {
  session_->Speak(MessageKind::kText, kTwoMarks, settings_);
  const std::vector<int> old_marks = SpokenMarkNumbers();
  session_->OnIndex(-1);
  session_->Speak(MessageKind::kText, kTwoMarks, settings_);
  const std::vector<int> new_marks = SpokenMarkNumbers();
  ASSERT_EQ(old_marks.size(), 2u);
  ASSERT_EQ(new_marks.size(), 2u);
  EXPECT_NE(old_marks[0], new_marks[0]);
  EXPECT_NE(old_marks[1], new_marks[0]);
  const int old_first = old_marks[0];
  const int new_first = new_marks[0];
  Written();
  // A mark of the first message arriving late is not one of the second's.
  session_->OnIndex(old_first);
  session_->OnIndex(new_first);
  session_->OnIndex(-1);
  EXPECT_EQ(Written(), "700-first\n700 INDEX MARK\n702 END\n");
}

// The plug-in has not ended a message when the next one comes: the session
// stops it, waits, and when no end comes reports it stopped itself. The
// late end that follows belongs to the old message, not the new one.
TEST_F(SessionTest, ALateEndIsMatchedToItsOwnMessage) {
  session_->Speak(MessageKind::kText, "<speak>one</speak>", settings_);
  session_->Speak(MessageKind::kText, "<speak>two</speak>", settings_);
  EXPECT_EQ(Written(), "200 OK SPEAKING\n701 BEGIN\n703 STOP\n200 OK SPEAKING\n701 BEGIN\n");
  session_->OnIndex(-1);  // the first message's end, late
  EXPECT_EQ(Written(), "");
  session_->OnIndex(-1);
  EXPECT_EQ(Written(), "702 END\n");
}

// The usual case: the end of the message before comes while the session
// waits for it, from the plug-in's own thread.
TEST_F(SessionTest, ANewMessageWaitsForTheEndOfTheOneBefore) {
  SpeechSession session(plugin_, voices_, *writer_, std::chrono::seconds(60));
  session.Speak(MessageKind::kText, "<speak>one</speak>", settings_);
  const int stops_before = g_stops;
  std::thread plugin_thread([&session, stops_before] {
    while (g_stops == stops_before) std::this_thread::yield();
    session.OnIndex(-1);
  });
  session.Speak(MessageKind::kText, "<speak>two</speak>", settings_);
  plugin_thread.join();
  // The old message ended (stopped) before the new one began.
  EXPECT_EQ(Written(), "200 OK SPEAKING\n701 BEGIN\n703 STOP\n200 OK SPEAKING\n701 BEGIN\n");
  session.OnIndex(-1);
  EXPECT_EQ(Written(), "702 END\n");
}

TEST_F(SessionTest, VoiceAndAttributesAreSetBeforeSpeakingAndOnlyWhenChanged) {
  settings_.language = "de";
  settings_.rate = 100;
  session_->Speak(MessageKind::kText, "<speak>eins</speak>", settings_);
  session_->OnIndex(-1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"voice voice-de", "attribute 0 33", "attribute 1 100", "attribute 2 20",
                                               "speak <speak>eins</speak>"}));
  g_calls.clear();
  settings_.rate = 0;
  session_->Speak(MessageKind::kText, "<speak>zwei</speak>", settings_);
  session_->OnIndex(-1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"attribute 1 14", "speak <speak>zwei</speak>"}));
  // A capital letter is said higher when capitals are to be told.
  g_calls.clear();
  settings_.cap_let_recogn = "spell";
  session_->Speak(MessageKind::kChar, "A", settings_);
  session_->OnIndex(-1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"attribute 0 73", "speak <speak>A</speak>"}));
}

}  // namespace
}  // namespace sd_lorvane

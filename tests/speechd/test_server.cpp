// sd_lorvane under a real, unmodified speech-dispatcher, driven by its own
// clients: spd-say and the SSIP client library.
#include <gtest/gtest.h>
#include <libspeechd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "module_under_test.h"
#include "speech_server.h"

namespace sd_lorvane::test {
namespace {

// Only a hung server or module gets near these.
constexpr std::chrono::seconds kSpeechTimeout{60};

// What the client library reports, in order of arrival: "begin", "end",
// "cancel", "pause", "resume", and "mark:<name>".
class ClientEvents {
 public:
  // Every waiter is woken after each push, and each one rechecks its own count.
  void Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // Waits until `count` of `event` have come; false on time-out.
  bool WaitFor(const std::string& event, int count = 1) {
    std::unique_lock lock(mutex_);
    // The predicate counts the whole list, so events that came before the call count too; callers
    // that want only new ones clear first, as SayAndWait does.
    return changed_.wait_for(lock, kSpeechTimeout,
                             [&] { return std::count(events_.begin(), events_.end(), event) >= count; });
  }
  // A copy is returned, so a test can inspect it while the library's thread keeps adding.
  std::vector<std::string> Snapshot() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// The client library takes plain functions: they report to the events of
// the one client a test has open.
ClientEvents* g_events = nullptr;

// With no client open, g_events is null and the event is dropped.
void OnEvent(size_t, size_t, SPDNotificationType type) {
  if (g_events == nullptr) return;
  switch (type) {
    case SPD_EVENT_BEGIN:
      g_events->Add("begin");
      break;
    case SPD_EVENT_END:
      g_events->Add("end");
      break;
    case SPD_EVENT_CANCEL:
      g_events->Add("cancel");
      break;
    case SPD_EVENT_PAUSE:
      g_events->Add("pause");
      break;
    case SPD_EVENT_RESUME:
      g_events->Add("resume");
      break;
    // Marks arrive with their names through OnMark, so nothing is added here.
    case SPD_EVENT_INDEX_MARK:
      break;
  }
}

void OnMark(size_t, size_t, SPDNotificationType, char* mark) {
  // A mark named "42" is stored as "mark:42"; a null name is dropped.
  if (g_events != nullptr && mark != nullptr) g_events->Add(std::string("mark:") + mark);
}

class SpeechClient {
 public:
  // socket_ is declared first, so it already holds the path when the body takes its data() for the
  // address.
  explicit SpeechClient(const SpeechServer& server) : socket_(server.socket_path()) {
    SPDConnectionAddress address{};
    address.method = SPD_METHOD_UNIX_SOCKET;
    address.unix_socket_name = socket_.data();
    char* error = nullptr;
    // In threaded mode the callbacks run on the library's own thread, hence the mutex in
    // ClientEvents.
    connection_ = spd_open2("lorvane-tests", "speechd", "tester", SPD_MODE_THREADED, &address, 0, &error);
    // On failure connection_ stays null, so connected() is false and the destructor skips
    // spd_close.
    if (connection_ == nullptr) {
      ADD_FAILURE() << "cannot connect: " << (error != nullptr ? error : "") << "\n" << server.Logs();
      free(error);
      return;
    }
    // g_events is global, so it is set only after a successful open, and only one client may be
    // open at a time.
    g_events = &events_;
    connection_->callback_begin = connection_->callback_end = connection_->callback_cancel = &OnEvent;
    connection_->callback_pause = connection_->callback_resume = &OnEvent;
    connection_->callback_im = &OnMark;
    // The server sends event notifications only when they are switched on; the callbacks alone
    // would receive nothing.
    spd_set_notification_on(connection_, SPD_ALL);
    spd_set_output_module(connection_, "lorvane");
  }
  ~SpeechClient() {
    // The connection is closed before g_events is cleared, so an event arriving during the close
    // still finds events_ alive.
    if (connection_ != nullptr) spd_close(connection_);
    g_events = nullptr;
  }

  bool connected() const { return connection_ != nullptr; }
  SPDConnection* get() { return connection_; }
  ClientEvents& events() { return events_; }

  // Says `text` and waits for its end.
  bool SayAndWait(const std::string& text) {
    // Without the clear, the "end" of an earlier message would satisfy the wait at once.
    events_.Clear();
    if (spd_say(connection_, SPD_TEXT, text.c_str()) < 0) return false;
    return events_.WaitFor("end");
  }

 private:
  std::string socket_;
  SPDConnection* connection_ = nullptr;
  ClientEvents events_;
};

// A text of `sentences` sentences, a mark after each.
std::string MarkedSentences(int sentences) {
  // MarkedSentences(2) gives "<speak>This is sentence number 1 of the test. <mark name="m1"/>This
  // is sentence number 2 of the test. <mark name="m2"/></speak>".
  std::string text = "<speak>";
  for (int i = 1; i <= sentences; ++i) {
    text +=
        "This is sentence number " + std::to_string(i) + " of the test. <mark name=\"m" + std::to_string(i) + "\"/>";
  }
  return text + "</speak>";
}

// The marks among `events`, as numbers (m7 -> 7).
std::vector<int> MarkNumbers(const std::vector<std::string>& events) {
  std::vector<int> marks;
  for (const std::string& event : events) {
    // rfind at position 0 is a prefix test; substr(6) skips "mark:m", so "mark:m12" gives 12 and
    // "mark:first" is skipped.
    if (event.rfind("mark:m", 0) == 0) marks.push_back(std::stoi(event.substr(6)));
  }
  return marks;
}

// Complete, longer than half a second, and with an RMS above 300, which silence or a stub file
// cannot pass.
void ExpectSpeech(const WavAudio& audio, const std::string& what) {
  EXPECT_TRUE(audio.complete) << what;
  EXPECT_GT(audio.Seconds(), 0.5) << what;
  EXPECT_GT(audio.Rms(), 300.0) << what;
}

class SpeechServerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ready()) << server_.Logs(); }
  // The module ends with the server; under the sanitizers its report is in
  // its log, which only the server reads.
  void TearDown() override {
    // The server is stopped before its module log is read, so the module has exited and written
    // any sanitizer report.
    server_.Stop();
    const std::string report = SanitizerReport(server_.ModuleLog());
    EXPECT_TRUE(report.empty()) << report;
  }
  SpeechServer server_;
};

TEST_F(SpeechServerTest, SpdSaySpeaksASentenceAndWaitsForItsEnd) {
  ChildOptions say;
  say.argv = {"/usr/bin/spd-say", "-o", "lorvane", "-w", "Hello world, this is the Lorvane module speaking."};
  say.environment = server_.ClientEnvironment();
  ASSERT_EQ(RunToEnd(say, kSpeechTimeout), 0) << server_.Logs();
  // spd-say -w has returned: the message has played to its end, so the
  // device has closed the file and written its sizes.
  ExpectSpeech(ReadWav(server_.wav_path()), "spd-say");
}

TEST_F(SpeechServerTest, IndexMarksComeBackInOrderThenTheEnd) {
  SpeechClient client(server_);
  ASSERT_TRUE(client.connected());
  // In SSML mode the marks are parsed, and "&amp;" comes back decoded, as in "second & more".
  spd_set_data_mode(client.get(), SPD_DATA_SSML);
  ASSERT_TRUE(client.SayAndWait(
      "<speak>One <mark name=\"first\"/>two <mark name=\"second &amp; more\"/>three <mark name=\"42\"/>four."
      "</speak>"))
      << server_.Logs();
  // An exact match: one begin, marks in text order, one end, and nothing in between.
  EXPECT_EQ(client.events().Snapshot(),
            (std::vector<std::string>{"begin", "mark:first", "mark:second & more", "mark:42", "end"}));
}

TEST_F(SpeechServerTest, StopInTheMiddleEndsTheMessageAndTheNextOneIsHeard) {
  SpeechClient client(server_);
  ASSERT_TRUE(client.connected());
  spd_set_data_mode(client.get(), SPD_DATA_SSML);
  // Twenty sentences leave enough speech for the stop to land in the middle.
  ASSERT_GE(spd_say(client.get(), SPD_TEXT, MarkedSentences(20).c_str()), 0);
  // Waiting for the first mark makes sure speech has started before the stop.
  ASSERT_TRUE(client.events().WaitFor("mark:m1")) << server_.Logs();
  ASSERT_EQ(spd_stop(client.get()), 0);
  ASSERT_TRUE(client.events().WaitFor("cancel")) << server_.Logs();
  const std::vector<std::string> stopped = client.events().Snapshot();
  // A stopped message reports cancel and never end.
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "end"), 0);
  const std::vector<int> marks = MarkNumbers(stopped);
  ASSERT_FALSE(marks.empty());
  // A last mark below 20 shows that the stop cut the message short.
  EXPECT_LT(marks.back(), 20);

  spd_set_data_mode(client.get(), SPD_DATA_TEXT);
  ASSERT_TRUE(client.SayAndWait("And this message is still heard after the stop.")) << server_.Logs();
  ExpectSpeech(ReadWav(server_.wav_path()), "after the stop");
}

TEST_F(SpeechServerTest, PauseAndResumeSpeakTheRestOfTheMessage) {
  SpeechClient client(server_);
  ASSERT_TRUE(client.connected());
  spd_set_data_mode(client.get(), SPD_DATA_SSML);
  constexpr int kSentences = 5;
  ASSERT_GE(spd_say(client.get(), SPD_TEXT, MarkedSentences(kSentences).c_str()), 0);
  ASSERT_TRUE(client.events().WaitFor("mark:m1")) << server_.Logs();
  ASSERT_EQ(spd_pause(client.get()), 0);
  ASSERT_TRUE(client.events().WaitFor("pause")) << server_.Logs();
  const std::vector<int> before = MarkNumbers(client.events().Snapshot());
  ASSERT_FALSE(before.empty());
  EXPECT_LT(before.back(), kSentences);

  ASSERT_EQ(spd_resume(client.get()), 0);
  // The list still holds the events from before the pause, so it now runs from begin to end.
  ASSERT_TRUE(client.events().WaitFor("end")) << server_.Logs();
  const std::vector<std::string> events = client.events().Snapshot();
  EXPECT_EQ(std::count(events.begin(), events.end(), "resume"), 1);
  // The server resumes from the last mark it saw: a sentence may be said
  // again, but none is skipped and the marks never go back further.
  const std::vector<int> marks = MarkNumbers(events);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.back(), kSentences);
  // Steps of at most 1 allow repeats: 1,2,2,3,4,5 passes, while 1,2,4,5 fails at 2 to 4.
  for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_LE(marks[i] - marks[i - 1], 1) << "a sentence was skipped";
  for (int m = 1; m <= kSentences; ++m) EXPECT_NE(std::find(marks.begin(), marks.end(), m), marks.end()) << m;
}

TEST_F(SpeechServerTest, RateAndVoiceChangesTakeEffect) {
  SpeechClient client(server_);
  ASSERT_TRUE(client.connected());
  const std::string text = "The quick brown fox jumps over the lazy dog.";

  // Rates are on the client library's -100 to 100 scale.
  ASSERT_EQ(spd_set_voice_rate(client.get(), -60), 0);
  ASSERT_TRUE(client.SayAndWait(text)) << server_.Logs();
  const WavAudio slow = ReadWav(server_.wav_path());
  ASSERT_EQ(spd_set_voice_rate(client.get(), 60), 0);
  ASSERT_TRUE(client.SayAndWait(text)) << server_.Logs();
  const WavAudio fast = ReadWav(server_.wav_path());
  ExpectSpeech(slow, "slow");
  ExpectSpeech(fast, "fast");
  // The fast reading must be more than 1.5 times shorter: a slow one of 3.0 s needs a fast one
  // under 2.0 s.
  EXPECT_LT(fast.Seconds() * 1.5, slow.Seconds());

  ASSERT_EQ(spd_set_voice_rate(client.get(), 0), 0);
  SPDVoice** voices = spd_list_synthesis_voices(client.get());
  ASSERT_NE(voices, nullptr);
  bool listed_german = false;
  // The voice list ends with a null pointer.
  for (SPDVoice** voice = voices; *voice != nullptr; ++voice) {
    listed_german =
        listed_german || (std::string((*voice)->name) == "espeak-de" && std::string((*voice)->language) == "de-DE");
  }
  free_spd_voices(voices);
  EXPECT_TRUE(listed_german);

  // The same German text in both voices; differing samples show that the voice change reached the
  // module.
  ASSERT_EQ(spd_set_synthesis_voice(client.get(), "espeak-en"), 0);
  ASSERT_TRUE(client.SayAndWait("Guten Tag, wie geht es Ihnen?")) << server_.Logs();
  const WavAudio english = ReadWav(server_.wav_path());
  ASSERT_EQ(spd_set_synthesis_voice(client.get(), "espeak-de"), 0);
  ASSERT_TRUE(client.SayAndWait("Guten Tag, wie geht es Ihnen?")) << server_.Logs();
  const WavAudio german = ReadWav(server_.wav_path());
  ExpectSpeech(english, "English voice");
  ExpectSpeech(german, "German voice");
  EXPECT_NE(english.samples, german.samples);
}

}  // namespace
}  // namespace sd_lorvane::test

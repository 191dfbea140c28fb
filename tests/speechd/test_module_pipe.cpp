// sd_lorvane driven directly over its pipes, on the tone voices: the
// handshake, speech with marks, stop and pause, and input that a broken or
// hostile server could send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_under_test.h"

namespace sd_lorvane::test {
namespace {

using Lines = std::vector<std::string>;

constexpr char kSettings[] = "SET\nrate=0\npitch=0\nvolume=100\nlanguage=en\nsynthesis_voice=NULL\n.\n";

TEST(ModulePipe, HandshakeVoicesAndAMessageWithItsMarksInOrder) {
  ModuleUnderTest module(ToneVoicesConfig());
  module.Init();
  module.Send("LIST VOICES\n");
  module.Expect(
      {"200-tone\ten-US\tnone", "200-tone-bn\tbn-IN\tnone", "200-tone-de\tde-DE\tnone", "200 OK VOICE LIST SENT"});
  // The server asks for audio through itself first; the plug-in plays on
  // its own device, so that is refused and the usual settings taken.
  module.Send("AUDIO\naudio_output_method=server\n.\n");
  module.Expect({"207 OK RECEIVING AUDIO SETTINGS"});
  module.Expect({"303-the plug-in plays the audio itself", "303 ERROR INVALID PARAMETER OR VALUE"});
  module.Send("AUDIO\naudio_output_method=pulse\naudio_pulse_device=default\naudio_pulse_min_length=100\n.\n");
  module.Expect({"207 OK RECEIVING AUDIO SETTINGS"});
  module.Expect({"203 OK AUDIO INITIALIZED"});
  module.Send("LOGLEVEL\nlog_level=5\n.\n");
  module.Expect({"207 OK RECEIVING LOGLEVEL SETTINGS"});
  module.Expect({"203 OK LOGLEVEL SET"});
  module.Send(kSettings);
  module.Expect({"207 OK RECEIVING SETTINGS"});
  module.Expect({"203 OK SETTINGS RECEIVED"});
  // A numeric name is a name, and names need not be unique or ordered.
  module.Send(
      "SPEAK\n<speak>One <mark name=\"__spd_9\"/>two <mark name=\"7\"/>three\n..four "
      "<mark name=\"a&amp;b\"/>five<mark name=\"7\"/></speak>\n.\n");
  module.Expect({"202 OK RECEIVING MESSAGE"});
  module.Expect({"200 OK SPEAKING"});
  module.Expect({"701 BEGIN"});
  module.Expect({"700-__spd_9", "700 INDEX MARK"});
  module.Expect({"700-7", "700 INDEX MARK"});
  module.Expect({"700-a&b", "700 INDEX MARK"});
  module.Expect({"700-7", "700 INDEX MARK"});
  module.Expect({"702 END"});
  module.Send("QUIT\n");
  module.Expect({"210 OK QUIT"});
  EXPECT_EQ(module.process().Wait(std::chrono::seconds(20)), 0) << module.Log();
}

// STOP and PAUSE end the message at once with their own event; marks the
// plug-in reaches after that are not reported, and the next message speaks.
TEST(ModulePipe, StopAndPauseEndTheMessageWithTheirEvent) {
  struct Case {
    const char* command;
    const char* event;
  };
  for (const Case& c : {Case{"STOP\n", "703 STOP"}, Case{"PAUSE\n", "704 PAUSE"}}) {
    SCOPED_TRACE(c.command);
    ModuleUnderTest module(ToneVoicesConfig());
    module.Init();
    module.Send(kSettings);
    module.Expect({"207 OK RECEIVING SETTINGS"});
    module.Expect({"203 OK SETTINGS RECEIVED"});
    module.Send("SPEAK\n" + LongMarkedText(200) + "\n.\n");
    module.Expect({"202 OK RECEIVING MESSAGE"});
    module.Expect({"200 OK SPEAKING"});
    module.Expect({"701 BEGIN"});
    module.Expect({"700-m1", "700 INDEX MARK"});
    module.Send(c.command);
    // Marks already on their way may come first, in order; then the event.
    Lines message = module.ReadMessage();
    int last_mark = 1;
    while (!message.empty() && message.front().rfind("700-m", 0) == 0) {
      const int mark = std::stoi(message.front().substr(5));
      EXPECT_EQ(mark, last_mark + 1);
      last_mark = mark;
      message = module.ReadMessage();
    }
    EXPECT_EQ(message, Lines{c.event});
    EXPECT_LT(last_mark, 200);
    // Nothing else of the stopped message: the next reply is the next
    // command's.
    module.Send("SPEAK\n<speak>short <mark name=\"s\"/>one</speak>\n.\n");
    module.Expect({"202 OK RECEIVING MESSAGE"});
    module.Expect({"200 OK SPEAKING"});
    module.Expect({"701 BEGIN"});
    module.Expect({"700-s", "700 INDEX MARK"});
    module.Expect({"702 END"});
  }
}

// With nothing speaking, STOP and PAUSE must not answer: the server reads
// an event then as the reply to its next command.
TEST(ModulePipe, StopAndPauseWhileIdleSendNothing) {
  ModuleUnderTest module(ToneVoicesConfig());
  module.Init();
  module.Send("STOP\nPAUSE\nSTOP\nLIST VOICES\n");
  const Lines reply = module.ReadMessage();
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply.front(), "200-tone\ten-US\tnone");
}

TEST(ModulePipe, MalformedInputGetsAnErrorAndTheModuleGoesOn) {
  ModuleUnderTest module(ToneVoicesConfig("LorvaneDataTimeout 300\nLorvaneMaxLine 4096\nLorvaneMaxMessage 16384\n"));
  module.Init();
  struct Case {
    const char* name;
    std::string input;
    std::vector<Lines> replies;
  };
  const std::string long_line(10000, 'x');
  const std::string long_data_line = std::string(4000, 'y') + "\n";
  const Case cases[] = {
      {"unknown command", "SPEAK LOUDLY\n", {{"300 ERR UNKNOWN COMMAND"}}},
      {"a second INIT", "INIT\n", {{"300 ERR UNKNOWN COMMAND"}}},
      {"over-long command line", long_line + "\n", {{"302-line longer than 4096 bytes", "302 ERROR BAD SYNTAX"}}},
      {"over-long line inside a message",
       "SPEAK\n" + long_line + "\nmore\n.\n",
       {{"202 OK RECEIVING MESSAGE"},
        {"301-message longer than 16384 bytes, or a line longer than 4096", "301 ERROR CANT SPEAK"}}},
      {"message beyond the limit",
       "SPEAK\n" + long_data_line + long_data_line + long_data_line + long_data_line + long_data_line + ".\n",
       {{"202 OK RECEIVING MESSAGE"},
        {"301-message longer than 16384 bytes, or a line longer than 4096", "301 ERROR CANT SPEAK"}}},
      {"a message that never ends",
       "SPEAK\nHello, and nothing after\n",
       {{"202 OK RECEIVING MESSAGE"}, {"301-the message never ended with a line \".\"", "301 ERROR CANT SPEAK"}}},
      {"an empty message",
       "SPEAK\n\n.\n",
       {{"202 OK RECEIVING MESSAGE"}, {"301-empty message", "301 ERROR CANT SPEAK"}}},
      {"a character of two lines", "CHAR\na\nb\n.\n", {{"202 OK RECEIVING MESSAGE"}, {"305 DATA MORE THAN ONE LINE"}}},
      {"a value out of range",
       "SET\nrate=500\n.\n",
       {{"207 OK RECEIVING SETTINGS"}, {"303-cannot take rate=500", "303 ERROR INVALID PARAMETER OR VALUE"}}},
      {"an unknown setting",
       "SET\nloudness=3\n.\n",
       {{"207 OK RECEIVING SETTINGS"}, {"303-cannot take loudness=3", "303 ERROR INVALID PARAMETER OR VALUE"}}},
      {"a setting without =",
       "SET\nrate 5\n.\n",
       {{"207 OK RECEIVING SETTINGS"}, {"302-not a key=value line: rate 5", "302 ERROR BAD SYNTAX"}}},
      {"settings that never end",
       "SET\nrate=5\n",
       {{"207 OK RECEIVING SETTINGS"}, {"302-settings never ended with a line \".\"", "302 ERROR BAD SYNTAX"}}},
      {"a log level that is no number",
       "LOGLEVEL\nlog_level=high\n.\n",
       {{"207 OK RECEIVING LOGLEVEL SETTINGS"},
        {"303-cannot take log_level=high", "303 ERROR INVALID PARAMETER OR VALUE"}}},
      {"DEBUG without a file", "DEBUG ON\n", {{"302-DEBUG takes ON <file> or OFF", "302 ERROR BAD SYNTAX"}}},
      {"DEBUG into a folder that does not exist",
       "DEBUG ON /nonexistent/folder/x.log\n",
       {{"303 CANT OPEN CUSTOM DEBUG FILE"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module.Send(c.input);
    for (const Lines& reply : c.replies) module.Expect(reply);
    // Still in step: the next command gets its own answer.
    module.Send("LIST VOICES\n");
    const Lines voices = module.ReadMessage();
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.back(), "200 OK VOICE LIST SENT");
  }
  // And it still speaks.
  module.Send("SPEAK\n<speak>still <mark name=\"here\"/>speaking</speak>\n.\n");
  module.Expect({"202 OK RECEIVING MESSAGE"});
  module.Expect({"200 OK SPEAKING"});
  module.Expect({"701 BEGIN"});
  module.Expect({"700-here", "700 INDEX MARK"});
  module.Expect({"702 END"});
}

TEST(ModulePipe, EndOfInputEndsTheModuleEvenInsideAMessage) {
  for (const char* input : {"", "SPEAK\nHello\n", "SET\nrate=1\n"}) {
    SCOPED_TRACE(input);
    ModuleUnderTest module(ToneVoicesConfig());
    module.Init();
    module.Send(input);
    module.process().CloseInput();
    EXPECT_EQ(module.process().Wait(std::chrono::seconds(20)), 0) << module.Log();
  }
}

TEST(ModulePipe, ModuleWithoutVoicesRefusesToStart) {
  lorvane::test::TempDir empty;
  ModuleUnderTest module(ToneVoicesConfig("LorvaneVoices \"" + empty.str() + "\"\n"));
  module.Send("INIT\n");
  const Lines reply = module.ReadMessage();
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[0].rfind("399-", 0), 0u);
  EXPECT_EQ(reply[1], "399 ERR CANT INIT MODULE");
  EXPECT_EQ(module.process().Wait(std::chrono::seconds(20)), 1);
}

}  // namespace
}  // namespace sd_lorvane::test

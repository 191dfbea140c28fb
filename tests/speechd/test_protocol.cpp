// Reading the protocol: command lines, bounded lines, message data and
// settings blocks, and the module's configuration file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "message_settings.h"
#include "module_config.h"
#include "protocol_reader.h"

namespace sd_lorvane {
namespace {

// ParseCommandLine matches case-sensitively and whole. One trailing \r is dropped, but a trailing
// blank, a doubled blank or extra letters give kUnknown. DEBUG is the exception: its argument
// keeps inner blanks and loses trailing ones.
TEST(ParseCommandLine, NamesEveryCommandAndNothingElse) {
  struct Case {
    const char* line;
    Command command;
    const char* argument;
  };
  const Case cases[] = {
      {"INIT", Command::kInit, ""},
      {"SPEAK", Command::kSpeak, ""},
      {"SPEAK\r", Command::kSpeak, ""},
      {"CHAR", Command::kChar, ""},
      {"KEY", Command::kKey, ""},
      {"SOUND_ICON", Command::kSoundIcon, ""},
      {"STOP", Command::kStop, ""},
      {"PAUSE", Command::kPause, ""},
      {"LIST VOICES", Command::kListVoices, ""},
      {"SET", Command::kSet, ""},
      {"AUDIO", Command::kAudio, ""},
      {"LOGLEVEL", Command::kLogLevel, ""},
      {"QUIT", Command::kQuit, ""},
      {"DEBUG ON /tmp/x.log ", Command::kDebug, "ON /tmp/x.log"},
      {"DEBUG OFF ", Command::kDebug, "OFF"},
      {"DEBUGGING", Command::kUnknown, ""},
      {"speak", Command::kUnknown, ""},
      {"SPEAK ", Command::kUnknown, ""},
      {"LIST  VOICES", Command::kUnknown, ""},
      {"", Command::kUnknown, ""},
  };
  for (const Case& c : cases) {
    const ParsedCommand parsed = ParseCommandLine(c.line);
    EXPECT_EQ(parsed.command, c.command) << '"' << c.line << '"';
    EXPECT_EQ(parsed.argument, c.argument) << '"' << c.line << '"';
  }
}

// A pipe whose write end a test feeds.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  ~Pipe() {
    close(read_fd_);
    CloseWriter();
  }
  // write may accept only part of the text, so the loop resumes after what was already written.
  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(write_fd_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("write");
      done += static_cast<std::size_t>(n);
    }
  }
  // Setting -1 makes a second call do nothing, such as the destructor's after a test already
  // closed the writer.
  void CloseWriter() {
    if (write_fd_ >= 0) close(write_fd_);
    write_fd_ = -1;
  }
  int read_fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// The reader's limit is 8 bytes, so 12345678 fits exactly while 123456789 is kTooLong. A timeout
// of -1 is used where data is already waiting, and 50 where kTimeout is expected. A trailing \r is
// removed from "first".
TEST(LineReader, BoundsLinesAndKeepsItsPlace) {
  Pipe pipe;
  LineReader reader(pipe.read_fd(), 8);
  std::string line;
  // A line over the limit is dropped whole, even when it arrives in pieces
  // larger than the limit, and the next line reads as usual.
  pipe.Write("first\r\n" + std::string(20, 'x'));
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kLine);
  EXPECT_EQ(line, "first");
  // The 20 x's have no line end yet, so this read times out instead of reporting kTooLong. The
  // whole 40-byte line is dropped as one kTooLong once the y's and their line end arrive.
  EXPECT_EQ(reader.Read(&line, 50), ReadStatus::kTimeout);
  pipe.Write(std::string(20, 'y') + "\nnext\n12345678\n123456789\npart");
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kTooLong);
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kLine);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kLine);
  EXPECT_EQ(line, "12345678");
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kTooLong);
  // A time-out keeps what came of an unfinished line.
  EXPECT_EQ(reader.Read(&line, 50), ReadStatus::kTimeout);
  pipe.Write("ial\n");
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kLine);
  EXPECT_EQ(line, "partial");
  pipe.CloseWriter();
  EXPECT_EQ(reader.Read(&line, -1), ReadStatus::kEnd);
}

// The second argument bounds the message at 50 bytes, so two 30-byte lines overflow it. A line
// over the reader's 64 bytes is also kTooLong. When no terminating line comes within the third
// argument's wait, the result is kUnterminated. On failure the text is empty, and lines counts up
// to the line that failed.
TEST(ReadDataBlock, JoinsLinesUndoesDotEscapesAndBoundsTheMessage) {
  struct Case {
    const char* name;
    std::string input;
    DataBlock::Status status;
    std::string text;
    std::size_t lines;
  };
  // A line starting with a dot loses that dot, so .. becomes a lone dot and .y becomes y. Lines
  // are joined with \n without a final one.
  const Case cases[] = {
      {"one line", "Hello world\n.\n", DataBlock::Status::kComplete, "Hello world", 1},
      {"lines", "one\ntwo\n\nthree\n.\n", DataBlock::Status::kComplete, "one\ntwo\n\nthree", 4},
      {"escaped dots", "..\n..x\n.y\n.\n", DataBlock::Status::kComplete, ".\n.x\ny", 3},
      {"empty", "\n.\n", DataBlock::Status::kComplete, "", 1},
      {"beyond the message limit", std::string(30, 'a') + "\n" + std::string(30, 'b') + "\n.\nSET\n",
       DataBlock::Status::kTooLong, "", 2},
      {"a line beyond the line limit", std::string(100, 'a') + "\nshort\n.\nSET\n", DataBlock::Status::kTooLong, "", 1},
      {"never terminated", "Hello\nworld\n", DataBlock::Status::kUnterminated, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    LineReader reader(pipe.read_fd(), 64);
    pipe.Write(c.input);
    const DataBlock block = ReadDataBlock(reader, 50, 100);
    EXPECT_EQ(block.status, c.status);
    EXPECT_EQ(block.text, c.text);
    EXPECT_EQ(block.lines, c.lines);
    if (c.status == DataBlock::Status::kTooLong) {
      // Consumed up to the terminating line: the next command reads intact.
      std::string line;
      ASSERT_EQ(reader.Read(&line, 100), ReadStatus::kLine);
      EXPECT_EQ(line, "SET");
    }
  }
}

// Closing the writer inside a message gives kEnd, which sets it apart from kUnterminated, where
// input stays open but idle.
TEST(ReadDataBlock, EndOfInputInsideAMessage) {
  Pipe pipe;
  LineReader reader(pipe.read_fd(), 64);
  pipe.Write("Hello\n");
  pipe.CloseWriter();
  EXPECT_EQ(ReadDataBlock(reader, 1000, -1).status, DataBlock::Status::kEnd);
}

// Keys are case-sensitive. Numeric values must be whole; rate must lie within -100..100, and a
// volume of -101 is refused. Named values match in any case, voice is stored lowercased, and
// ssml_mode is refused. A refused value leaves the settings unchanged.
TEST(ApplySetting, TakesTheServersValuesAndRefusesOthers) {
  struct Case {
    const char* key;
    const char* value;
    bool taken;
  };
  const Case cases[] = {
      {"rate", "-100", true},
      {"rate", "100", true},
      {"rate", "101", false},
      {"rate", "fast", false},
      {"rate", "", false},
      {"rate", "5x", false},
      {"pitch", "-37", true},
      {"pitch_range", "0", true},
      {"volume", "-101", false},
      {"punctuation_mode", "most", true},
      {"punctuation_mode", "loud", false},
      {"spelling_mode", "on", true},
      {"cap_let_recogn", "icon", true},
      {"cap_let_recogn", "yes", false},
      {"voice", "FEMALE2", true},
      {"voice", "child_male", true},
      {"punctuation_mode", "SOME", true},
      {"voice", "ROBOT", false},
      {"language", "de", true},
      {"synthesis_voice", "espeak-de", true},
      {"ssml_mode", "on", false},
      {"Rate", "10", false},
  };
  for (const Case& c : cases) {
    MessageSettings settings;
    const MessageSettings before = settings;
    EXPECT_EQ(ApplySetting(&settings, c.key, c.value), c.taken) << c.key << "=" << c.value;
    if (!c.taken) {
      EXPECT_EQ(settings.rate, before.rate);
      EXPECT_EQ(settings.volume, before.volume);
    }
  }
  MessageSettings settings;
  ASSERT_TRUE(ApplySetting(&settings, "voice", "FEMALE1"));
  EXPECT_EQ(settings.voice_type, "female1");
  ASSERT_TRUE(ApplySetting(&settings, "synthesis_voice", "espeak-de"));
  ASSERT_TRUE(ApplySetting(&settings, "rate", "-40"));
  EXPECT_EQ(settings.synthesis_voice, "espeak-de");
  EXPECT_EQ(settings.rate, -40);
  // NULL clears a name.
  ASSERT_TRUE(ApplySetting(&settings, "synthesis_voice", "NULL"));
  EXPECT_EQ(settings.synthesis_voice, "");
}

// Only the first = splits, so later ones stay in the value. An empty value is allowed, but an
// empty key or a line without = gives nothing.
TEST(ParseSetting, SplitsAtTheFirstEquals) {
  EXPECT_EQ(ParseSetting("language=en"), std::make_pair(std::string("language"), std::string("en")));
  EXPECT_EQ(ParseSetting("a=b=c"), std::make_pair(std::string("a"), std::string("b=c")));
  EXPECT_EQ(ParseSetting("key="), std::make_pair(std::string("key"), std::string("")));
  EXPECT_FALSE(ParseSetting("=value"));
  EXPECT_FALSE(ParseSetting("no equals"));
}

TEST(ParseModuleConfig, ReadsTheServersFormatAndNamesWhatItSkips) {
  const std::string text =
      "# comment\n"
      "\n"
      "LorvaneAudioDevice \"wav:/tmp/a b.wav\"\n"
      "lorvaneplugin /opt/lib.so\n"
      "  LorvaneVoices\t\"/opt/voices\"  \n"
      "LorvaneDataTimeout 250\n"
      "LorvaneMaxLine 0\n"
      "LorvaneMaxMessage \"unterminated\n"
      "LorvaneColour blue\n"
      "LorvaneMaxMessage\n";
  ModuleConfig config;
  std::vector<std::string> problems;
  ParseModuleConfig(text, &config, &problems);
  EXPECT_EQ(config.audio_device, "wav:/tmp/a b.wav");
  EXPECT_EQ(config.plugin_path, "/opt/lib.so");
  EXPECT_EQ(config.voices_dir, "/opt/voices");
  EXPECT_EQ(config.data_timeout_ms, 250);
  EXPECT_EQ(config.max_line_bytes, ModuleConfig{}.max_line_bytes);
  EXPECT_EQ(config.max_message_bytes, ModuleConfig{}.max_message_bytes);
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("line 7:", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("line 8:", 0), 0u) << problems[1];
  EXPECT_NE(problems[2].find("unknown setting LorvaneColour"), std::string::npos) << problems[2];
  EXPECT_EQ(problems[3].rfind("line 10:", 0), 0u) << problems[3];
}

}  // namespace
}  // namespace sd_lorvane

// Reading speech-dispatcher's output-module protocol from a file descriptor:
// command lines, the data of SPEAK and its kin (ended by a line holding a
// single "."), and the "key=value" blocks of SET, AUDIO and LOGLEVEL.
//
// Every read is bounded: a line longer than the reader's limit is consumed
// to its end and reported as too long, a data block beyond its limit is
// consumed to its terminating line and reported as too long, and a block
// whose terminating line does not come within the idle time-out is reported
// as unterminated, so that a broken peer costs an error reply, never the
// module's memory or its command loop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sd_lorvane {

enum class Command {
  kInit,
  kSpeak,
  kChar,
  kKey,
  kSoundIcon,
  kStop,
  kPause,
  kListVoices,
  kSet,
  kAudio,
  kLogLevel,
  kDebug,
  kQuit,
  kUnknown,
};

struct ParsedCommand {
  Command command = Command::kUnknown;
  std::string argument;  // DEBUG: what follows the word ("ON /path", "OFF")
};

// One command line, without its line end ("\n" or "\r\n").
ParsedCommand ParseCommandLine(std::string_view line);

enum class ReadStatus {
  kLine,     // a whole line, without its line end
  kTooLong,  // a line beyond the limit, consumed and dropped
  kTimeout,  // nothing complete within the time-out
  kEnd,      // end of input (or a read error)
};

class LineReader {
 public:
  LineReader(int fd, std::size_t max_line_bytes) : fd_(fd), max_line_bytes_(max_line_bytes) {}

  // The next line. `timeout_ms` < 0 waits for ever; a time-out keeps what
  // was read of an unfinished line for the next call.
  ReadStatus Read(std::string* line, int timeout_ms);

 private:
  bool Fill(int timeout_ms, bool* timed_out);

  int fd_;
  std::size_t max_line_bytes_;
  std::string buffer_;
  bool discarding_ = false;  // inside a line already reported too long
};

struct DataBlock {
  enum class Status { kComplete, kTooLong, kUnterminated, kEnd };
  Status status = Status::kComplete;
  std::string text;       // lines joined with "\n", the leading "." of an escaped line removed
  std::size_t lines = 0;  // data lines, the terminating "." not counted
};

// Reads data lines up to the line ".", as the server sends a message.
DataBlock ReadDataBlock(LineReader& reader, std::size_t max_total_bytes, int idle_timeout_ms);

// "key=value" (the value may be empty only when the "=" is there); nothing
// for a line without "=" or without a key.
std::optional<std::pair<std::string, std::string>> ParseSetting(std::string_view line);

}  // namespace sd_lorvane

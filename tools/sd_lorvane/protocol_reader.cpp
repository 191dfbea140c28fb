/*
 * Turns the bytes of one file descriptor into bounded lines, and lines into commands, data blocks
 * and settings. Read takes a line from its buffer when one is complete and otherwise calls Fill,
 * which polls and appends one read; ReadDataBlock calls Read until the lone ".". The buffer and
 * discarding_ carry a partial or oversized line into the next Read.
 */
#include "protocol_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sd_lorvane {

namespace {

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

struct CommandName {
  std::string_view text;
  Command command;
};

// Compared with the whole line, so "SPEAK now" and "speak" are unknown.
constexpr CommandName kCommands[] = {
    {"INIT", Command::kInit},
    {"SPEAK", Command::kSpeak},
    {"CHAR", Command::kChar},
    {"KEY", Command::kKey},
    {"SOUND_ICON", Command::kSoundIcon},
    {"STOP", Command::kStop},
    {"PAUSE", Command::kPause},
    {"LIST VOICES", Command::kListVoices},
    {"SET", Command::kSet},
    {"AUDIO", Command::kAudio},
    {"LOGLEVEL", Command::kLogLevel},
    {"QUIT", Command::kQuit},
};

// Never negative, so a passed deadline makes poll return at once rather than wait.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ParsedCommand ParseCommandLine(std::string_view line) {
  line = WithoutLineEnd(line);
  for (const CommandName& name : kCommands) {
    if (line == name.text) return {name.command, {}};
  }
  // The server sends "DEBUG ON <file> " and "DEBUG OFF ", with a trailing blank.
  constexpr std::string_view kDebug = "DEBUG";
  // "DEBUG" alone or followed by a blank; "DEBUGGING" stays unknown, and "DEBUG ON /tmp/x " gives
  // the argument "ON /tmp/x".
  if (line.substr(0, kDebug.size()) == kDebug && (line.size() == kDebug.size() || line[kDebug.size()] == ' ')) {
    std::string_view rest = line.substr(kDebug.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return {Command::kDebug, std::string(rest)};
  }
  return {Command::kUnknown, {}};
}

bool LineReader::Fill(int timeout_ms, bool* timed_out) {
  *timed_out = false;
  pollfd watched{fd_, POLLIN, 0};
  for (;;) {
    const int ready = poll(&watched, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) {
      *timed_out = true;
      return false;
    }
    break;
  }
  char chunk[4096];
  for (;;) {
    // Appends whatever has arrived, up to 4096 bytes; end of input or an error returns false with
    // timed_out left false, which Read reports as kEnd.
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

ReadStatus LineReader::Read(std::string* line, int timeout_ms) {
  // One deadline for every Fill of this Read, so bytes trickling in without a line end still time
  // out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      const bool was_discarding = discarding_;
      discarding_ = false;
      // `end` counts the bytes before "\n", a "\r" included, so a line of exactly max_line_bytes_
      // passes. A line already being discarded is dropped through its "\n" and reported once as
      // kTooLong.
      if (was_discarding || end > max_line_bytes_) {
        buffer_.erase(0, end + 1);
        return ReadStatus::kTooLong;
      }
      line->assign(WithoutLineEnd(std::string_view(buffer_).substr(0, end)));
      buffer_.erase(0, end + 1);
      return ReadStatus::kLine;
    }
    // No line end yet: what is held beyond the limit is dropped at once, so
    // a line that never ends cannot grow the buffer.
    if (buffer_.size() > max_line_bytes_) {
      discarding_ = true;
      buffer_.clear();
    }
    bool timed_out = false;
    if (!Fill(timeout_ms < 0 ? -1 : RemainingMs(deadline), &timed_out)) {
      return timed_out ? ReadStatus::kTimeout : ReadStatus::kEnd;
    }
  }
}

DataBlock ReadDataBlock(LineReader& reader, std::size_t max_total_bytes, int idle_timeout_ms) {
  DataBlock block;
  bool too_long = false;
  std::string line;
  for (;;) {
    // Each Read gets the whole idle time-out, so it limits the gap between lines, not the block as
    // a whole.
    switch (reader.Read(&line, idle_timeout_ms)) {
      case ReadStatus::kEnd:
        block.status = DataBlock::Status::kEnd;
        return block;
      case ReadStatus::kTimeout:
        block.status = DataBlock::Status::kUnterminated;
        block.text.clear();
        return block;
      case ReadStatus::kTooLong:
        too_long = true;
        block.text.clear();
        continue;
      case ReadStatus::kLine:
        break;
    }
    if (line == ".") break;
    // A data line that starts with "." is sent with a second one before it.
    std::string_view data = line;
    if (!data.empty() && data.front() == '.') data.remove_prefix(1);
    ++block.lines;
    if (too_long) continue;
    // Each line counts one separator byte, the first too. Past the limit, lines are still read and
    // counted up to "." so the stream stays in step with the server.
    if (block.text.size() + data.size() + 1 > max_total_bytes) {
      too_long = true;
      block.text.clear();
      continue;
    }
    if (block.lines > 1) block.text.push_back('\n');
    block.text.append(data);
  }
  if (too_long) block.status = DataBlock::Status::kTooLong;
  return block;
}

std::optional<std::pair<std::string, std::string>> ParseSetting(std::string_view line) {
  const std::size_t equals = line.find('=');
  // Splits at the first "=": "a=b=c" gives "a" and "b=c", and "=x" is rejected.
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return std::make_pair(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
}

}  // namespace sd_lorvane

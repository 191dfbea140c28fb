// The one writer of the module's standard output.
//
// Replies to commands come from the command loop, events (begin, marks,
// end, stop, pause) from the plug-in's callback thread. speech-dispatcher
// reads them as whole messages (lines up to one whose fourth character is a
// blank), so each message is written whole under one lock and the two never
// interleave.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace sd_lorvane {

// The event messages of the protocol.
namespace event {
inline constexpr std::string_view kBegin = "701 BEGIN\n";
inline constexpr std::string_view kEnd = "702 END\n";
inline constexpr std::string_view kStop = "703 STOP\n";
inline constexpr std::string_view kPause = "704 PAUSE\n";
// "700-<name>" then "700 INDEX MARK".
std::string IndexMark(std::string_view name);
}  // namespace event

// A reply of one or more lines: "<code>-<detail>" lines before the final
// "<code> <text>" line. Line ends in a detail become blanks.
std::string Reply(int code, std::string_view text, std::string_view detail = {});

class EventWriter {
 public:
  explicit EventWriter(int fd) : fd_(fd) {}

  // Writes the whole message, or nothing more once the reader has gone.
  // False when the output is broken.
  bool Send(std::string_view message);
  bool broken() const;

 private:
  mutable std::mutex mutex_;
  int fd_;
  bool broken_ = false;
};

}  // namespace sd_lorvane

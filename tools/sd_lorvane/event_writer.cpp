/*
 * Builds replies and index-mark messages as whole strings and writes them to the protocol
 * descriptor under one lock. Once a write fails, the writer stays broken and every later Send
 * returns false at once.
 */
#include "event_writer.h"

#include <unistd.h>

#include <cerrno>

#include "ssml_marks.h"

namespace sd_lorvane {

std::string event::IndexMark(std::string_view name) { return "700-" + ProtocolSafeName(name) + "\n700 INDEX MARK\n"; }

std::string Reply(int code, std::string_view text, std::string_view detail) {
  const std::string number = std::to_string(code);
  std::string reply;
  if (!detail.empty()) reply += number + "-" + ProtocolSafeName(detail) + "\n";
  reply += number + " ";
  reply.append(text);
  reply += "\n";
  return reply;
}

bool EventWriter::Send(std::string_view message) {
  std::lock_guard lock(mutex_);
  while (!broken_ && !message.empty()) {
    const ssize_t written = write(fd_, message.data(), message.size());
    if (written < 0 && errno == EINTR) continue;
    // A short write resumes from where it stopped; a write of zero bytes, or any error other than
    // EINTR, marks the output broken.
    if (written <= 0) {
      broken_ = true;
      break;
    }
    message.remove_prefix(static_cast<std::size_t>(written));
  }
  return !broken_;
}

bool EventWriter::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

}  // namespace sd_lorvane

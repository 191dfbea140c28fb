// One message at a time through the plug-in, and the events it raises.
//
// speech-dispatcher sends a message, then waits for exactly one of END,
// STOP or PAUSE before it sends the next; the marks of a message come in
// order between its BEGIN and that end. The plug-in reports marks by number
// and the end of each Speak with -1, on its own callback thread. This class
// keeps the two in step:
//  - each message's marks get numbers no other message uses, so a mark
//    that arrives late from an earlier message is recognised and dropped;
//  - every Speak handed to the plug-in is remembered until its -1 comes,
//    so an end is matched to the Speak it belongs to;
//  - STOP and PAUSE stop the plug-in at once (its own latency) and decide
//    which end the message reports. The protocol has no resume: the server
//    resumes a paused message by sending its text again from the last mark
//    reported, so a pause loses nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "event_writer.h"
#include "message_settings.h"
#include "plugin_binding.h"
#include "ssml_marks.h"

namespace sd_lorvane {

class SpeechSession {
 public:
  // `settle_timeout`: how long a new message waits for the plug-in to end
  // the one before before that one is reported stopped regardless.
  SpeechSession(const PluginFunctions& plugin, const std::vector<Voice>& voices, EventWriter& writer,
                std::chrono::milliseconds settle_timeout = std::chrono::seconds(3));
  SpeechSession(const SpeechSession&) = delete;
  SpeechSession& operator=(const SpeechSession&) = delete;

  // Answers the message ("200 OK SPEAKING" then "701 BEGIN") and speaks it.
  // A message still speaking is stopped first.
  void Speak(MessageKind kind, const std::string& data, const MessageSettings& settings);
  void Stop();
  void Pause();
  // Stops what speaks and waits, up to `timeout`, until the plug-in has
  // ended every Speak; false on time-out.
  bool StopAndWait(std::chrono::milliseconds timeout);

  // The plug-in's callback, on its callback thread.
  void OnIndex(int index);

 private:
  enum class Ending { kEnd, kStop, kPause };

  void RequestEnding(Ending ending);
  void ApplyVoiceAndAttributes(const MessageSettings& settings, MessageKind kind, const std::string& data);
  int TakeMarkNumbers(std::size_t count);
  void FinishActiveLocked();

  const PluginFunctions& plugin_;
  const std::vector<Voice>& voices_;
  EventWriter& writer_;
  const std::chrono::milliseconds settle_timeout_;

  // Only the command thread uses these.
  const Voice* current_voice_;
  std::optional<int> applied_percent_[3];
  int next_mark_number_ = 1;
  std::uint64_t last_message_ = 0;

  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<std::uint64_t> unended_speaks_;  // a message id per Speak whose -1 has not come
  std::uint64_t active_message_ = 0;          // 0: none
  Ending ending_ = Ending::kEnd;
  std::map<int, std::string> active_marks_;  // number -> speech-dispatcher's name
};

}  // namespace sd_lorvane

#include "speech_session.h"

#include <algorithm>
#include <cctype>

#include "attribute_map.h"
#include "module_log.h"

namespace sd_lorvane {

namespace {

// Mark numbers stay well inside an int; after this they start again at 1,
// long after any message that used them has ended.
constexpr int kLastMarkNumber = 1'000'000'000;

// How much higher a capital letter is said when capitals are to be told.
constexpr int kCapitalPitchRaise = 60;

constexpr Attribute kAttributes[] = {Attribute::kPitch, Attribute::kSpeed, Attribute::kVolume};

bool IsCapitalLetter(const std::string& data) {
  return data.size() == 1 && std::isupper(static_cast<unsigned char>(data[0])) != 0;
}

}  // namespace

SpeechSession::SpeechSession(const PluginFunctions& plugin, const std::vector<Voice>& voices, EventWriter& writer,
                             std::chrono::milliseconds settle_timeout)
    : plugin_(plugin),
      voices_(voices),
      writer_(writer),
      settle_timeout_(settle_timeout),
      current_voice_(voices.empty() ? nullptr : &voices.front()) {}

void SpeechSession::Speak(MessageKind kind, const std::string& data, const MessageSettings& settings) {
  if (!StopAndWait(settle_timeout_)) {
    Log(LogLevel::kWarning, "the plug-in has not ended the previous message; it is reported stopped");
    std::lock_guard lock(mutex_);
    if (active_message_ != 0) {
      ending_ = Ending::kStop;
      FinishActiveLocked();
    }
  }
  ApplyVoiceAndAttributes(settings, kind, data);

  // Numbers are taken before the text is built, so that a text with more
  // marks than are left before the wrap starts again at 1.
  const NumberedSsml probe = MessageSsml(kind, data, 1);
  const int first = TakeMarkNumbers(probe.mark_names.size());
  const NumberedSsml ssml = first == 1 ? probe : MessageSsml(kind, data, first);
  {
    std::lock_guard lock(mutex_);
    active_message_ = ++last_message_;
    ending_ = Ending::kEnd;
    active_marks_.clear();
    for (std::size_t i = 0; i < ssml.mark_names.size(); ++i) {
      active_marks_.emplace(first + static_cast<int>(i), ssml.mark_names[i]);
    }
    unended_speaks_.push_back(active_message_);
    // The acceptance goes out before anything the plug-in can raise.
    writer_.Send(std::string(Reply(200, "OK SPEAKING")) + std::string(event::kBegin));
  }
  Log(LogLevel::kDebug, "speaking " + ssml.ssml);
  const int result = plugin_.Speak(ssml.ssml.c_str());
  if (result != 0) {
    Log(LogLevel::kError, "the plug-in refused to speak (Speak returned " + std::to_string(result) + ")");
    std::lock_guard lock(mutex_);
    // No end will come for a Speak the plug-in refused.
    if (!unended_speaks_.empty()) unended_speaks_.pop_back();
    FinishActiveLocked();
  }
}

void SpeechSession::Stop() { RequestEnding(Ending::kStop); }

void SpeechSession::Pause() { RequestEnding(Ending::kPause); }

void SpeechSession::RequestEnding(Ending ending) {
  {
    std::lock_guard lock(mutex_);
    // Nothing speaks: the server expects no event then.
    if (active_message_ == 0) return;
    if (ending_ == Ending::kEnd) ending_ = ending;
  }
  plugin_.Stop();
}

bool SpeechSession::StopAndWait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (unended_speaks_.empty()) return true;
  if (active_message_ != 0 && ending_ == Ending::kEnd) ending_ = Ending::kStop;
  lock.unlock();
  plugin_.Stop();
  lock.lock();
  return ended_.wait_for(lock, timeout, [this] { return unended_speaks_.empty(); });
}

void SpeechSession::OnIndex(int index) {
  std::lock_guard lock(mutex_);
  if (index > 0) {
    // Marks after a stop or pause are not reported: the server resumes
    // from the last mark it saw.
    const auto mark = active_marks_.find(index);
    if (active_message_ != 0 && ending_ == Ending::kEnd && mark != active_marks_.end()) {
      writer_.Send(event::IndexMark(mark->second));
    }
    return;
  }
  if (index != -1 || unended_speaks_.empty()) return;  // 0 answers SetCallback
  const std::uint64_t message = unended_speaks_.front();
  unended_speaks_.pop_front();
  if (message == active_message_) FinishActiveLocked();
  ended_.notify_all();
}

void SpeechSession::FinishActiveLocked() {
  if (active_message_ == 0) return;
  switch (ending_) {
    case Ending::kEnd:
      writer_.Send(event::kEnd);
      break;
    case Ending::kStop:
      writer_.Send(event::kStop);
      break;
    case Ending::kPause:
      writer_.Send(event::kPause);
      break;
  }
  active_message_ = 0;
  active_marks_.clear();
  ended_.notify_all();
}

int SpeechSession::TakeMarkNumbers(std::size_t count) {
  if (static_cast<long long>(next_mark_number_) + static_cast<long long>(count) > kLastMarkNumber) {
    next_mark_number_ = 1;
  }
  const int first = next_mark_number_;
  next_mark_number_ += static_cast<int>(count);
  return first;
}

void SpeechSession::ApplyVoiceAndAttributes(const MessageSettings& settings, MessageKind kind,
                                            const std::string& data) {
  const Voice* wanted = ChooseVoice(voices_, settings, current_voice_);
  if (wanted != nullptr && wanted != current_voice_) {
    Log(LogLevel::kInfo, "voice " + wanted->name);
    plugin_.ChangeVoice(wanted->name.c_str());
    current_voice_ = wanted;
  }
  if (current_voice_ == nullptr) return;
  int pitch = settings.pitch;
  if (kind == MessageKind::kChar && settings.cap_let_recogn != "none" && IsCapitalLetter(data)) {
    pitch = std::min(100, pitch + kCapitalPitchRaise);
  }
  const int speechd_values[] = {pitch, settings.rate, settings.volume};
  for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
    const Attribute attribute = kAttributes[i];
    const int engine_value = EngineValueFor(attribute, speechd_values[i], current_voice_->RangeOf(attribute));
    const int percent = PluginPercentFor(attribute, engine_value);
    if (applied_percent_[i] == percent) continue;
    const int result = plugin_.SetAttribute(static_cast<int>(attribute), percent);
    if (result != 0) {
      Log(LogLevel::kWarning, "SetAttribute(" + std::to_string(static_cast<int>(attribute)) + ", " +
                                  std::to_string(percent) + ") returned " + std::to_string(result));
      applied_percent_[i].reset();
      continue;
    }
    applied_percent_[i] = percent;
  }
}

}  // namespace sd_lorvane

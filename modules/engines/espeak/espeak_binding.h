// Inside libnxespeak.so: the process-wide binding of libespeak-ng. One lock
// guards every call into espeak-ng, which keeps process-wide state (the
// current voice, its parameters, the synth callback) and is not re-entrant.
#pragma once

#include <mutex>
#include <string>

#include "espeak_host.h"

class EspeakBinding {
 public:
  // Never destroyed: a host's threads may still call in after the exit-time
  // cleanup of this library (a plug-in stopping its speech from its own
  // unload hook), and must find a binding that refuses, not freed memory.
  static EspeakBinding& Instance();

  // At process exit: stops the synthesis worker, so that espeak-ng is never
  // torn down under a running synthesis, then terminates espeak-ng. Every
  // later call is refused with NXESPEAK_ERR_CLOSED.
  void Terminate();

  std::mutex& lock() { return lock_; }

  // Under the lock. The rate, or a negative result when espeak-ng has no
  // data to work with or was terminated.
  int EnsureInitialized();

  // Under the lock: selects the voice unless it is the current one.
  int SelectVoice(const char* voice);
  // A synthesis with a user configuration leaves espeak-ng announcing
  // capitals or punctuation; the phonemizer would read the text that way.
  // Clears both, with the lock held.
  void ClearAnnouncements();

  // Under the lock: synthesizes text into the sink, the whole text in one
  // run. NXESPEAK_OK, NXESPEAK_STOPPED (the sink asked to stop) or an error.
  int Synthesize(const char* voice, const NXESPEAK_PROSODY& prosody, const std::string& text, bool end_pause,
                 const NXESPEAK_SINK& sink);

  const std::string& version() const { return version_; }
  const std::string& data_path() const { return data_path_; }

 private:
  EspeakBinding() = default;
  static int OnSynth(short* samples, int count, espeak_EVENT* events);

  std::mutex lock_;
  bool terminated_ = false;
  bool tried_ = false;
  int sample_rate_ = 0;
  std::string version_;
  std::string data_path_;
  std::string current_voice_;
  const NXESPEAK_SINK* sink_ = nullptr;  // of the synthesis that runs now
};

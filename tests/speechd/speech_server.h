// A private speech-dispatcher for one test: its own configuration, runtime
// and log folders and socket under a temporary folder, with sd_lorvane as
// its only module, speaking the espeak voices of the stage into a paced WAV
// file. The destructor stops the server (and so the module) and removes the
// folder whether the test passed or not.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "child_process.h"
#include "temp_dir.h"

namespace sd_lorvane::test {

class SpeechServer {
 public:
  SpeechServer();
  ~SpeechServer();  // Stop()

  // Ends the server, which closes the module.
  void Stop();
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  // Whether the server came up and listens; Logs() says why not.
  bool ready() const { return ready_; }
  std::string socket_path() const;
  // Where the module plays: the last message's audio (the device starts the
  // file anew for each message).
  std::string wav_path() const;
  // SPEECHD_ADDRESS for spd-say.
  std::map<std::string, std::string> ClientEnvironment() const;
  // The server's and the module's logs, for a failing test's message.
  std::string Logs() const;
  std::string ModuleLog() const;

 private:
  lorvane::test::TempDir folder_;
  std::unique_ptr<ChildProcess> server_;
  bool ready_ = false;
};

// The 16-bit samples of a WAV file whose header says its data is complete
// (the device patches the sizes when a message's player closes); empty
// otherwise.
struct WavAudio {
  bool complete = false;  // the header's data size matches the file
  int sample_rate = 0;
  std::vector<short> samples;

  double Seconds() const { return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0; }
  double Rms() const;
};
WavAudio ReadWav(const std::string& path);

}  // namespace sd_lorvane::test

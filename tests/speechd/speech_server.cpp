/*
 * Starts a real speech-dispatcher in a temporary folder, with the module as its only and default
 * module, and waits until its Unix socket accepts a connection or the server exits. The
 * constructor writes the module's and the server's configuration and points the XDG and module
 * environment variables into the folder. It then polls the socket every 50 ms for up to 60
 * seconds, and ready_ records whether that worked. ClientEnvironment gives clients the socket
 * address, Logs and ModuleLog gather the files for failure messages, and ReadWav with WavAudio
 * reads the sound the module wrote.
 */
#include "speech_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "speechd_test_paths.h"

namespace sd_lorvane::test {

namespace {

constexpr char kServerProgram[] = "/usr/bin/speech-dispatcher";
// Loading the plug-in and its voices is the slow part of the start.
constexpr std::chrono::seconds kStartTimeout{60};

bool Connectable(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zero-filled and at most size-1 bytes are copied, so the path stays terminated
  // even when it is cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // connect succeeds only once the server listens on the socket, and that is how readiness is
  // judged.
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  // Reads four bytes as a little-endian 32-bit number: the bytes 01 00 00 00 give 1, and 00 01 00
  // 00 give 256.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

SpeechServer::SpeechServer() {
  const std::filesystem::path root = folder_.path();
  const std::string stage = SD_TEST_STAGE_DIR;
  folder_.Write("lorvane.conf", "LorvanePlugin \"" + stage + "/KSN_Lorvane/bin/libKSN_Lorvane.so\"\n" +
                                    "LorvaneVoices \"" + stage + "\"\n" + "LorvaneAudioDevice \"wav:" + wav_path() +
                                    "\"\n");
  // AddModule takes the module's name, its program, its configuration file and its log file, and
  // every path lies in the folder.
  folder_.Write("config/speech-dispatcher/speechd.conf",
                "LogLevel 4\n"
                "AddModule \"lorvane\" \"" +
                    std::string(SD_LORVANE_PATH) + "\" \"" + (root / "lorvane.conf").string() + "\" \"" +
                    (root / "log" / "lorvane-module.log").string() +
                    "\"\n"
                    "DefaultModule \"lorvane\"\n"
                    "DefaultLanguage \"en\"\n");
  std::filesystem::create_directories(root / "run");
  std::filesystem::create_directories(root / "log");
  ChildOptions options;
  // The socket, the configuration directory, the log directory and the pid file all go into the
  // folder, so parallel tests do not share them.
  options.argv = {kServerProgram, "-s",
                  "-t",           "0",
                  "-l",           "4",
                  "-c",           "unix_socket",
                  "-S",           socket_path(),
                  "-C",           (root / "config" / "speech-dispatcher").string(),
                  "-L",           (root / "log").string(),
                  "-P",           (root / "server.pid").string()};
  options.environment = {{"XDG_RUNTIME_DIR", (root / "run").string()},
                         {"XDG_CONFIG_HOME", (root / "config").string()},
                         {"LORVANE_LOG_DIR", (root / "log").string()},
                         {"LORVANE_REGISTRY_DIR", (root / "registry").string()}};
  options.stderr_file = (root / "log" / "server.stderr").string();
  server_ = std::make_unique<ChildProcess>(options);
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // The loop ends at the deadline, when Wait(0) reports that the server has exited, or when the
  // socket connects; only the last case sets ready_.
  while (std::chrono::steady_clock::now() < deadline && !server_->Wait(std::chrono::milliseconds(0))) {
    if (Connectable(socket_path())) {
      ready_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SpeechServer::~SpeechServer() { Stop(); }

void SpeechServer::Stop() {
  // The server closes its modules when it ends; one it had to be killed
  // for sees its input end and leaves too.
  if (server_) server_->Terminate(std::chrono::seconds(10));
}

std::string SpeechServer::ModuleLog() const { return FileText(folder_.path() / "log" / "lorvane-module.log"); }

std::string SpeechServer::socket_path() const { return (folder_.path() / "speechd.sock").string(); }

std::string SpeechServer::wav_path() const { return (folder_.path() / "speech.wav").string(); }

std::map<std::string, std::string> SpeechServer::ClientEnvironment() const {
  return {{"SPEECHD_ADDRESS", "unix_socket:" + socket_path()}};
}

std::string SpeechServer::Logs() const {
  const std::filesystem::path log = folder_.path() / "log";
  return "--- server stderr\n" + FileText(log / "server.stderr") + "--- module log\n" +
         FileText(log / "lorvane-module.log") + "--- server log (tail)\n" + [&] {
           const std::string text = FileText(log / "speech-dispatcher.log");
           // Only the last 6000 characters of the server log are kept, so a long log does not
           // swamp the failure message.
           return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
         }();
}

double WavAudio::Rms() const {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  // The root mean square of the samples: {3, -4} gives sqrt((9 + 16) / 2), about 3.54, and no
  // samples gives 0.
  for (const short sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

WavAudio ReadWav(const std::string& path) {
  WavAudio audio;
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  constexpr std::size_t kHeader = 44;
  // Only the plain 44-byte header is accepted, with "RIFF" at 0 and "data" at 36; any other layout
  // gives empty audio with complete unset.
  if (bytes.size() < kHeader || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return audio;
  // The sample rate is read from byte 24 of the header.
  audio.sample_rate = static_cast<int>(Le32(bytes, 24));
  const std::uint32_t data_bytes = Le32(bytes, 40);
  // A data size of 0, or one larger than the bytes that follow the header, leaves complete false
  // and no samples.
  audio.complete = data_bytes > 0 && kHeader + data_bytes <= bytes.size();
  if (!audio.complete) return audio;
  // Two bytes per sample, so an odd last byte is dropped; the bytes are copied straight into the
  // 16-bit samples.
  audio.samples.resize(data_bytes / 2);
  std::memcpy(audio.samples.data(), bytes.data() + kHeader, audio.samples.size() * 2);
  return audio;
}

}  // namespace sd_lorvane::test

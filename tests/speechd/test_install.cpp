// The README's set-up on a fresh account: install-speechd registers the
// module for the user, and the user's first `spd-say -o lorvane` starts
// speech-dispatcher by itself and speaks through Lorvane.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "child_process.h"
#include "speech_server.h"
#include "speechd_test_paths.h"
#include "temp_dir.h"

namespace sd_lorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FileText(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A home folder with nothing in it but a runtime folder, as a new user has.
// The server that the first client starts is ended with the home.
class FreshAccount {
 public:
  FreshAccount() {
    fs::create_directory(home_.path() / "run");
    chmod((home_.path() / "run").c_str(), 0700);
  }
  ~FreshAccount() { EndServer(); }

  fs::path home() const { return home_.path(); }
  fs::path config() const { return home_.path() / ".config"; }
  std::map<std::string, std::string> Environment() const {
    return {{"HOME", home_.str()},
            {"XDG_CONFIG_HOME", config().string()},
            {"XDG_DATA_HOME", (home_.path() / ".local/share").string()},
            {"XDG_RUNTIME_DIR", (home_.path() / "run").string()},
            {"SPEECHD_ADDRESS", ""}};
  }

  std::optional<int> Install() const {
    ChildOptions install;
    install.argv = {SD_INSTALL_SCRIPT, SD_LORVANE_PATH, SD_STAGED_CONF};
    install.environment = Environment();
    return RunToEnd(install, 60s);
  }

 private:
  void EndServer() const {
    const std::string pid_text = FileText(home_.path() / "run/speech-dispatcher/pid/speech-dispatcher.pid");
    const pid_t pid = static_cast<pid_t>(std::atol(pid_text.c_str()));
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (AwaitExit(pid, 5s)) return;
    kill(pid, SIGKILL);
    AwaitExit(pid, 5s);
  }

  lorvane::test::TempDir home_;
};

TEST(SpeechdInstall, AFreshAccountSpeaksThroughTheModuleItInstalled) {
  FreshAccount account;
  ASSERT_EQ(account.Install(), 0);
  const fs::path wav = account.home() / "hello.wav";
  std::ofstream(account.config() / "speech-dispatcher/modules/lorvane.conf", std::ios::app)
      << "LorvaneAudioDevice \"wav:" << wav.string() << ",fast\"\n";

  ChildOptions say;
  say.argv = {"/usr/bin/spd-say", "-w", "-o", "lorvane", "Hello from the new account"};
  say.environment = account.Environment();
  say.stderr_file = (account.home() / "spd-say.err").string();
  EXPECT_EQ(RunToEnd(say, 90s), 0) << FileText(say.stderr_file)
                                   << FileText(account.home() / "run/speech-dispatcher/log/speech-dispatcher.log");
  const WavAudio audio = ReadWav(wav.string());
  EXPECT_TRUE(audio.complete);
  EXPECT_GT(audio.Seconds(), 0.5);
  EXPECT_GT(audio.Rms(), 300.0);
}

// The user's own configuration: a speechd.conf without AddModule lines is
// left alone (one such line would hide every other synthesizer), one that
// lists its modules gets ours once, and a lorvane.conf of the user's stays.
TEST(SpeechdInstall, RegistersOnceAndKeepsWhatTheUserHas) {
  const struct {
    const char* speechd_conf;
    int lorvane_lines;
  } cases[] = {
      {"DefaultRate 10\n", 0},
      {"AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speechd_conf);
    FreshAccount account;
    const fs::path conf_dir = account.config() / "speech-dispatcher";
    fs::create_directories(conf_dir / "modules");
    std::ofstream(conf_dir / "speechd.conf") << c.speechd_conf;
    std::ofstream(conf_dir / "modules/lorvane.conf") << "LorvaneAudioDevice \"null\"\n";

    ASSERT_EQ(account.Install(), 0);
    ASSERT_EQ(account.Install(), 0);

    const fs::path link = account.home() / ".local/libexec/speech-dispatcher-modules/sd_lorvane";
    EXPECT_EQ(fs::read_symlink(link), fs::path(SD_LORVANE_PATH));
    EXPECT_EQ(FileText(conf_dir / "modules/lorvane.conf"), "LorvaneAudioDevice \"null\"\n");
    const std::string conf = FileText(conf_dir / "speechd.conf");
    EXPECT_EQ(conf.rfind(c.speechd_conf, 0), 0u) << conf;
    std::size_t lines = 0;
    for (std::size_t at = conf.find("AddModule \"lorvane\""); at != std::string::npos;
         at = conf.find("AddModule \"lorvane\"", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(c.lorvane_lines)) << conf;
  }
}

}  // namespace
}  // namespace sd_lorvane::test

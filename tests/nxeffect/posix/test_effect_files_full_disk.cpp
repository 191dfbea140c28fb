// A file job whose writes fail, as on a disk that fills: no output file is
// left behind, and a device written to is never deleted.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "../effect_files_fixture.h"

namespace nxeffect::test {
namespace {

// Writes beyond `bytes` fail with EFBIG for the scope: a disk that fills.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limit = {bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(EffectFiles, FailedWritesDeleteTheOutput) {
  WavFile wav;
  wav.data = BytesOf(TestSignal(8000));
  const std::filesystem::path rawInput = In(wav.data);
  const std::filesystem::path wavInput = folder_.Write("in.wav", wav.Build());
  {
    FileSizeLimit limit(4096);
    EXPECT_EQ(VEAPI_FILE(rawInput.c_str(), Out().c_str(), 0, 16000.0f, 0), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(Out()));
    EXPECT_EQ(VEAPI_WAVEFILE(wavInput.c_str(), Out().c_str(), 0), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
  // A device is written to, never deleted.
  EXPECT_EQ(VEAPI_FILE(rawInput.c_str(), "/dev/full", 0, 16000.0f, 0), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace nxeffect::test

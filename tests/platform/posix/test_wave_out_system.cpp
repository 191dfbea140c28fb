// The wave-out device on ALSA, the system's device on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "wave_out_fixture.h"

namespace platform::wave_test {
namespace {

// Reads only the first line of /proc/asound/cards; a file that can't be opened or is empty counts
// as no card, and so does a first line containing "no soundcards".
bool MachineHasSoundCard() {
  std::ifstream cards("/proc/asound/cards");
  std::string first_line;
  return cards && std::getline(cards, first_line) &&
         first_line.find("no soundcards") == std::string::npos;
}

TEST_F(WaveOutTest, DefaultDeviceWithoutSoundCardFailsFast) {
  // This test checks only the no-card case, so it is skipped on machines that have a card.
  if (MachineHasSoundCard()) GTEST_SKIP() << "this machine has a sound card";
  device_setting_.Set(std::nullopt);
  const Clock::time_point start = Clock::now();
  EXPECT_NE(Open(kSpeech), kWaveNoError);
  // Open has to report failure within five seconds instead of waiting on hardware that isn't
  // there.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // A failed Open leaves no device object behind.
  EXPECT_EQ(device_, nullptr);
  UseDevice("alsa");
  EXPECT_NE(Open(kSpeech), kWaveNoError);
}

TEST_F(WaveOutTest, UnknownAlsaPcmIsNoDriver) {
  UseDevice("alsa:no_such_pcm_here");
  // An unknown PCM name is reported as kWaveNoDriver, not as a general error.
  EXPECT_EQ(Open(kSpeech), kWaveNoDriver);
}

// alsa-lib's "null" PCM takes audio like a card would, with no card present.
TEST_F(WaveOutTest, AlsaDevicePlaysAndResets) {
  UseDevice("alsa:null");
  if (Open(kSpeech) != kWaveNoError) GTEST_SKIP() << "alsa-lib offers no null PCM here";
  Blocks blocks;
  // Each block is one byte longer than a whole number of frames, so block edges fall inside
  // frames; the 0 ms entry makes a one-byte block.
  for (std::uint32_t ms : {30, 0, 45, 7}) blocks.Add(BytesFor(kSpeech, ms) + 1);  // split frames
  WriteAll(blocks);
  ExpectReturnedInOrder(TakeNotices(blocks.size()), device_.get(), blocks, 0);

  Blocks more;
  // Two three-second blocks are still queued when Reset runs after the Pause and Restart, so Reset
  // must hand back both of them in order.
  for (std::uint32_t ms : {3000, 3000}) more.Add(BytesFor(kSpeech, ms));
  WriteAll(more);
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  ASSERT_EQ(device_->Restart(), kWaveNoError);
  ASSERT_EQ(device_->Reset(), kWaveNoError);
  ExpectReturnedInOrder(QueuedNotices(), device_.get(), more, 0);
  EXPECT_EQ(device_->Close(), kWaveNoError);
}

}  // namespace
}  // namespace platform::wave_test

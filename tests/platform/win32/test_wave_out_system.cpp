// The wave-out device on the system's own device, through the multimedia
// calls: the system keeps the queue and posts the done notices itself, with
// the block as it was written.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "wave_out_fixture.h"

namespace platform::wave_test {
namespace {

// What the system posts to the notify thread besides the done notices.
constexpr MessageId kDeviceOpened = 0x03BB;
constexpr MessageId kDeviceClosed = 0x03BC;

// The blocks of the next `count` done notices, in the order they came.
std::vector<WaveBlock*> DoneBlocks(std::size_t count) {
  std::vector<WaveBlock*> done;
  const Clock::time_point deadline = Clock::now() + kNoticeTimeout;
  Message message;
  while (done.size() < count && Clock::now() < deadline) {
    if (!PeekThreadMessage(&message, true)) {
      WaitThreadMessage(10);
      continue;
    }
    if (message.message == kDeviceOpened || message.message == kDeviceClosed) continue;
    EXPECT_EQ(message.message, kMessageWaveOutDone);
    done.push_back(reinterpret_cast<WaveBlock*>(message.lParam));
  }
  return done;
}

// Waits for the system's notice that the device has closed, so that no
// notice of this device is left for the next test.
bool ClosedNoticeArrives() {
  const Clock::time_point deadline = Clock::now() + kNoticeTimeout;
  Message message;
  while (Clock::now() < deadline) {
    if (!PeekThreadMessage(&message, true)) {
      WaitThreadMessage(10);
    } else if (message.message == kDeviceClosed) {
      return true;
    }
  }
  return false;
}

void ExpectDoneInOrder(const std::vector<WaveBlock*>& done, Blocks& blocks) {
  ASSERT_EQ(done.size(), blocks.size());
  for (std::size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i], blocks[i]) << "notice " << i;
    EXPECT_EQ(blocks[i]->dwFlags & (kBlockDone | kBlockInQueue), kBlockDone) << "block " << i;
  }
}

// Wine's test machines may have no sound device at all; then the open must
// fail at once with a multimedia error number and leave no device.
TEST_F(WaveOutTest, SystemDevicePlaysResetsAndClosesOrFailsAtOnce) {
  device_setting_.Set(std::nullopt);
  const Clock::time_point start = Clock::now();
  const int opened = Open(kSpeech);
  if (opened != kWaveNoError) {
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(device_, nullptr);
    EXPECT_TRUE(opened == kWaveBadDeviceId || opened == kWaveNoDriver || opened == kWaveAllocated) << opened;
    return;
  }
  ASSERT_NE(device_, nullptr);

  Blocks blocks;
  for (std::uint32_t ms : {30, 45, 7}) blocks.Add(BytesFor(kSpeech, ms));
  EXPECT_EQ(device_->Write(blocks[0]), kWaveUnprepared);
  WriteAll(blocks);
  ExpectDoneInOrder(DoneBlocks(blocks.size()), blocks);
  EXPECT_EQ(device_->Unprepare(blocks[0]), kWaveNoError);

  Blocks more;
  for (std::uint32_t ms : {3000, 3000}) more.Add(BytesFor(kSpeech, ms));
  WriteAll(more);
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  ASSERT_EQ(device_->Restart(), kWaveNoError);
  ASSERT_EQ(device_->Reset(), kWaveNoError);
  ExpectDoneInOrder(DoneBlocks(more.size()), more);
  EXPECT_EQ(device_->Close(), kWaveNoError);
  EXPECT_TRUE(ClosedNoticeArrives());
  EXPECT_EQ(device_->Reset(), kWaveInvalidHandle);
  EXPECT_EQ(device_->Close(), kWaveInvalidHandle);
}

TEST_F(WaveOutTest, SystemDeviceSettingsOfOtherSystemsAreBadDeviceIds) {
  for (const char* setting : {"alsa", "alsa:default"}) {
    UseDevice(setting);
    EXPECT_EQ(Open(kSpeech), kWaveBadDeviceId) << setting;
  }
}

}  // namespace
}  // namespace platform::wave_test

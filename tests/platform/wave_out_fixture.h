// What the wave-out tests share: PCM formats and sizes, blocks with
// recognisable content, the done notices read from the test thread's own
// queue, WAV file checks, and the fixture that opens a device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "platform/message_queue.h"
#include "platform/system_calls.h"
#include "platform/wave_out.h"

namespace platform::wave_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Environment variable that names the device setting a test opens.
inline constexpr char kDeviceVariable[] = "LORVANE_AUDIO_DEVICE";
// Bounds each wait in TakeNotices; the longest case plays ten seconds of audio.
inline constexpr milliseconds kNoticeTimeout{10'000};

inline WaveFormat Pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  WaveFormat format;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  // One channel of 16 bits gives a block align of 2 and, at 8000 Hz, a byte rate of 16000.
  format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

inline const WaveFormat kSpeech = Pcm(8000, 1, 16);  // 16000 bytes a second

// Rounded up, which leaves 8-bit audio at 11025 Hz with odd sizes.
inline std::uint32_t BytesFor(const WaveFormat& format, std::uint32_t ms) {
  // 64-bit math keeps rate × ms from overflowing. At 11025 bytes a second, 30 ms is (330750 + 999)
  // / 1000 = 331 bytes.
  return static_cast<std::uint32_t>((std::uint64_t{format.nAvgBytesPerSec} * ms + 999) / 1000);
}

inline Clock::duration DurationOf(const WaveFormat& format, std::size_t bytes) {
  // Truncated to microseconds: 1600 bytes of kSpeech is 100,000 µs.
  return std::chrono::microseconds(bytes * 1'000'000 / format.nAvgBytesPerSec);
}

// Blocks at stable addresses, each filled with its own byte pattern so that
// a misplaced or repeated piece shows in the output.
class Blocks {
 public:
  void Add(std::size_t bytes) {
    // The seed steps by 53 per block (block 0 starts at 1, block 1 at 54), and each byte adds i %
    // 251, so neighbouring blocks and distant parts of one block differ.
    const char seed = static_cast<char>(data_.size() * 53 + 1);
    // A deque keeps elements in place on emplace_back, so data and block pointers given to the
    // device stay valid as later blocks are added.
    std::vector<char>& data = data_.emplace_back(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(seed + i % 251);
    WaveBlock& block = blocks_.emplace_back();
    block.lpData = data.data();
    block.dwBufferLength = static_cast<std::uint32_t>(bytes);
  }
  WaveBlock* operator[](std::size_t i) { return &blocks_[i]; }
  std::size_t size() const { return blocks_.size(); }
  // Concatenates `count` blocks from `first`, in order.
  std::string Pcm(std::size_t first, std::size_t count) const {
    std::string pcm;
    for (std::size_t i = first; i < first + count; ++i)
      pcm.append(data_[i].begin(), data_[i].end());
    return pcm;
  }
  std::string AllPcm() const { return Pcm(0, size()); }

 private:
  std::deque<std::vector<char>> data_;
  std::deque<WaveBlock> blocks_;
};

struct Notice {
  // The device handle, from wParam.
  WParam device;
  WaveBlock* block;
  // When the notice was read here, not when it was posted.
  Clock::time_point at;
};

// The next message, which must be a done notice, or nothing within `timeout`.
inline std::optional<Notice> NextNotice(milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Message message;
  // Peeks first; when nothing is queued it waits out the time left plus 1 ms, so ms truncation
  // cannot end the loop early, then peeks again.
  while (!PeekThreadMessage(&message, true)) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // With a zero timeout this returns after a single empty peek.
    if (left.count() <= 0) return std::nullopt;
    WaitThreadMessage(static_cast<std::uint32_t>(left.count()) + 1);
  }
  // Any other message fails the test but is still turned into a notice.
  EXPECT_EQ(message.message, kMessageWaveOutDone);
  return Notice{message.wParam, reinterpret_cast<WaveBlock*>(message.lParam), Clock::now()};
}

inline std::vector<Notice> TakeNotices(std::size_t count) {
  std::vector<Notice> notices;
  while (notices.size() < count) {
    const std::optional<Notice> notice = NextNotice(kNoticeTimeout);
    // Stops at the first timeout and returns fewer; the callers' size checks then report it.
    if (!notice) break;
    notices.push_back(*notice);
  }
  return notices;
}

// The notices already queued, without waiting.
inline std::vector<Notice> QueuedNotices() {
  std::vector<Notice> notices;
  while (std::optional<Notice> notice = NextNotice(milliseconds(0))) notices.push_back(*notice);
  return notices;
}

inline void ExpectReturnedInOrder(const std::vector<Notice>& notices, WaveOut* device, Blocks& blocks,
                           std::size_t first) {
  // A size mismatch ends only this helper, not the calling test.
  ASSERT_EQ(notices.size(), blocks.size() - first);
  for (std::size_t i = 0; i < notices.size(); ++i) {
    SCOPED_TRACE("notice " + std::to_string(i));
    EXPECT_EQ(notices[i].device, reinterpret_cast<WParam>(device));
    EXPECT_EQ(notices[i].block, blocks[first + i]);
    // Done must be set and in-queue cleared.
    EXPECT_EQ(blocks[first + i]->dwFlags & (kBlockDone | kBlockInQueue), kBlockDone);
  }
}

// Reads `size` bytes little-endian from `at`: bytes 0x10 0x27 give 0x2710.
inline std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks the RIFF/WAVE layout against `format` and returns the PCM it holds.
inline std::string WavData(const std::string& path, const WaveFormat& format) {
  const std::string file = ReadFile(path);
  EXPECT_GE(file.size(), 44u);
  // Shorter than the 44-byte header, the file fails the check and yields no PCM.
  if (file.size() < 44) return {};
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  // The RIFF size counts everything after its first 8 bytes.
  EXPECT_EQ(Little(file, 4, 4), file.size() - 8);
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Little(file, 16, 4), 16u);
  EXPECT_EQ(Little(file, 20, 2), kWaveFormatPcm);
  EXPECT_EQ(Little(file, 22, 2), format.nChannels);
  EXPECT_EQ(Little(file, 24, 4), format.nSamplesPerSec);
  EXPECT_EQ(Little(file, 28, 4), format.nAvgBytesPerSec);
  EXPECT_EQ(Little(file, 32, 2), format.nBlockAlign);
  EXPECT_EQ(Little(file, 34, 2), format.wBitsPerSample);
  EXPECT_EQ(file.substr(36, 4), "data");
  const std::uint32_t data_bytes = Little(file, 40, 4);
  // An odd data size needs one pad byte: 331 data bytes make a 376-byte file.
  EXPECT_EQ(44 + data_bytes + data_bytes % 2, file.size()) << "data size or pad byte";
  return file.substr(44, data_bytes);
}

class WaveOutTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string test_name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised test names contain '/', which cannot go in a file name.
    std::replace(test_name.begin(), test_name.end(), '/', '_');  // parameterised names
    wav_path_ =
        testing::TempDir() + "wave_out_" + std::to_string(std::random_device()()) + "_" + test_name + ".wav";
    // Makes sure this thread has a queue before a device posts to it.
    EnsureMessageQueue();
    // Drains anything left from an earlier test.
    QueuedNotices();  // nothing left over from an earlier test
  }

  void TearDown() override {
    // Destroys a device a test left open, then restores the system calls and deletes the WAV file.
    device_.reset();
    ResetSystemCalls();
    std::remove(wav_path_.c_str());
  }

  void UseDevice(const std::string& setting) const { device_setting_.Set(setting); }

  int Open(const WaveFormat& format, int device_id = 0) {
    // The calling test thread is the notify thread, so done notices land in its own queue.
    return WaveOut::Open(&device_, device_id, format, CurrentThreadId());
  }

  void WriteAll(Blocks& blocks, std::size_t first = 0) {
    // Starts at `first`, so blocks already written are not written again; the ASSERTs stop at the
    // first failure.
    for (std::size_t i = first; i < blocks.size(); ++i) {
      ASSERT_EQ(device_->Prepare(blocks[i]), kWaveNoError);
      ASSERT_EQ(device_->Write(blocks[i]), kWaveNoError);
    }
  }

  std::unique_ptr<WaveOut> device_;
  std::string wav_path_;
  // One variable for the whole test; each UseDevice replaces its value.
  lorvane::test::ScopedEnv device_setting_{kDeviceVariable};
};

}  // namespace platform::wave_test

// The wave-out device with its real device thread, on the portable devices
// ("null" and "wav:"). The test thread is the notify thread: it reads the
// MM_WOM_DONE notices from its own queue.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "wave_out_fixture.h"

namespace platform::wave_test {
namespace {

// --- Playing --------------------------------------------------------------

struct PlaybackCase {
  // Printed by PrintTo and used as the test-name suffix.
  const char* name;
  // The leading "wav:" marks the cases whose written file is checked.
  const char* setting;  // "%s" stands for the test's wav path
  // Whether notices must keep to real time; unpaced cases must return their audio far faster.
  bool paced;
  WaveFormat format;
  // Playing time of each block; a 0 gives an empty block, which must still come back in its turn.
  std::vector<std::uint32_t> block_ms;
};

// The unpaced cases hold 4000 + 6000 ms of audio, so a device that paces by mistake takes well
// over the 5 s the test allows.
const PlaybackCase kPlaybackCases[] = {
    {"NullPaced", "null", true, kSpeech, {100, 0, 120, 30}},
    {"WavPaced", "wav:%s", true, kSpeech, {100, 0, 120, 30}},
    // Unpaced devices get ten seconds of audio, so pacing by mistake shows.
    {"NullFast", "null,fast", false, kSpeech, {4000, 0, 6000, 30}},
    // 8-bit at 11025 Hz: the data ends on an odd byte and needs a pad byte.
    {"WavFast", "wav:%s,fast", false, Pcm(11025, 1, 8), {4000, 0, 6000, 30}},
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const PlaybackCase& test, std::ostream* out) { *out << test.name; }

class WaveOutPlaybackTest : public WaveOutTest, public testing::WithParamInterface<PlaybackCase> {};

TEST_P(WaveOutPlaybackTest, ReturnsBlocksInOrderOncePlayedAndWritesThePcm) {
  const PlaybackCase& test = GetParam();
  std::string setting = test.setting;
  // Decided before the substitution, while the setting still starts with the literal prefix.
  const bool writes_wav = setting.starts_with("wav:");
  if (const std::size_t at = setting.find("%s"); at != std::string::npos) {
    // Replaces the two characters "%s" with this test's temporary WAV path.
    setting.replace(at, 2, wav_path_);
  }
  UseDevice(setting);
  ASSERT_EQ(Open(test.format), kWaveNoError);
  Blocks blocks;
  // For kSpeech the blocks are 1600, 0, 1920 and 480 bytes.
  for (std::uint32_t ms : test.block_ms) blocks.Add(BytesFor(test.format, ms));

  // Taken before the first Write, so each notice time counts from the start of playing.
  const Clock::time_point start = Clock::now();
  WriteAll(blocks);
  const std::vector<Notice> notices = TakeNotices(blocks.size());
  // Every block comes back once, in write order, marked done and no longer queued.
  ExpectReturnedInOrder(notices, device_.get(), blocks, 0);

  std::size_t played = 0;
  // `played` sums the bytes up to block i; a paced notice must not come before 90% of that audio's
  // time. After blocks 0 and 1 (1600 bytes, 100 ms) the bound is 90 ms; after block 2 (3520 bytes,
  // 220 ms) it is 198 ms.
  for (std::size_t i = 0; i < notices.size(); ++i) {
    played += blocks[i]->dwBufferLength;
    if (test.paced) {
      EXPECT_GE(notices[i].at - start, DurationOf(test.format, played) * 9 / 10) << "block " << i;
    }
  }
  if (!test.paced && !notices.empty()) {
    // Unpaced, all ten seconds must be returned within half their playing time, five seconds.
    EXPECT_LT(notices.back().at - start, DurationOf(test.format, played) / 2);
  }
  EXPECT_EQ(device_->Close(), kWaveNoError);
  if (writes_wav) {
    // The file holds exactly the blocks' bytes end to end, so a lost, repeated or reordered piece
    // fails here; the empty block adds nothing.
    EXPECT_EQ(WavData(wav_path_, test.format), blocks.AllPcm());
  }
}

// The name generator makes each case's suffix its name.
INSTANTIATE_TEST_SUITE_P(Devices, WaveOutPlaybackTest, testing::ValuesIn(kPlaybackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Pausing --------------------------------------------------------------

TEST_F(WaveOutTest, PauseHoldsNoticesBackAndRestartPlaysOnWithoutLoss) {
  UseDevice("wav:" + wav_path_);
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  Blocks blocks;
  blocks.Add(BytesFor(kSpeech, 300));
  blocks.Add(BytesFor(kSpeech, 300));

  // Pausing before anything is written, and twice over, is accepted.
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  WriteAll(blocks);
  // Written while paused, the 600 ms of audio must not finish within 400 ms.
  EXPECT_FALSE(NextNotice(milliseconds(400))) << "blocks written while paused must wait";

  ASSERT_EQ(device_->Restart(), kWaveNoError);
  const Clock::time_point restarted = Clock::now();
  std::this_thread::sleep_for(milliseconds(100));
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  // The time between Restart and Pause, plus 10 ms of slack, bounds from above how much audio
  // played before the pause.
  const Clock::duration played_before_pause = Clock::now() - restarted + milliseconds(10);
  // The 700 ms pause outlasts the remaining audio, so a notice here would mean the pause did not
  // hold.
  EXPECT_FALSE(NextNotice(milliseconds(700))) << "a pause longer than the rest of the audio";

  ASSERT_EQ(device_->Restart(), kWaveNoError);
  // A second Restart on a running device is accepted.
  ASSERT_EQ(device_->Restart(), kWaveNoError);
  const Clock::time_point resumed = Clock::now();
  const std::vector<Notice> notices = TakeNotices(2);
  ExpectReturnedInOrder(notices, device_.get(), blocks, 0);
  if (notices.size() == 2) {
    // The whole 9600 bytes last 600 ms; with about 110 ms played before the pause, `rest` is about
    // 490 ms, and the second notice must come at least 441 ms after resuming.
    const Clock::duration rest = DurationOf(kSpeech, blocks.AllPcm().size()) - played_before_pause;
    EXPECT_GE(notices[1].at - resumed, rest * 9 / 10);
  }
  EXPECT_EQ(device_->Close(), kWaveNoError);
  // The file holds every byte once, in order, so playing resumed where it stopped.
  EXPECT_EQ(WavData(wav_path_, kSpeech), blocks.AllPcm())
      << "a paused block goes on where it stopped";
}

// Blocks shorter than the device's chunk: whenever the pause lands, the block
// being played finishes during it, and its notice must wait for Restart.
TEST_F(WaveOutTest, BlockFinishingAsThePauseLandsIsReportedAfterRestart) {
  UseDevice("null");
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  Blocks blocks;
  // Fifty 4 ms blocks of 64 bytes each, 200 ms in all.
  for (int i = 0; i < 50; ++i) blocks.Add(BytesFor(kSpeech, 4));
  WriteAll(blocks);
  // Sixty milliseconds in, the pause lands part-way through the queue.
  std::this_thread::sleep_for(milliseconds(60));
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  // Takes the notices posted before the pause; no more may come while paused.
  std::vector<Notice> notices = QueuedNotices();
  EXPECT_FALSE(NextNotice(milliseconds(300)));

  ASSERT_EQ(device_->Restart(), kWaveNoError);
  // After Restart only the rest are awaited, and with those taken first the full list must be
  // every block in order.
  for (const Notice& notice : TakeNotices(blocks.size() - notices.size()))
    notices.push_back(notice);
  ExpectReturnedInOrder(notices, device_.get(), blocks, 0);

  // With nothing queued behind it, only Restart itself can report the block.
  // The pause must land while the 10 ms block sounds; on a busy machine it
  // may come after, when the block has been reported already, and the case
  // is tried again.
  bool landed = false;
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    // Adds one 10 ms block (160 bytes) and writes only it, since the earlier ones have all come
    // back.
    blocks.Add(BytesFor(kSpeech, 10));
    WriteAll(blocks, blocks.size() - 1);
    // Three milliseconds in, the pause should land while the block still sounds.
    std::this_thread::sleep_for(milliseconds(3));
    ASSERT_EQ(device_->Pause(), kWaveNoError);
    // An empty queue here means the block had not been reported before the pause.
    landed = QueuedNotices().empty();  // takes a notice that came before the pause
    if (landed) {
      EXPECT_FALSE(NextNotice(milliseconds(100)));
    }
    // Restart runs in every attempt, so the device is playing again for the next attempt and for
    // Close.
    ASSERT_EQ(device_->Restart(), kWaveNoError);
    if (landed) {
      // Only the new last block is expected, starting at its index.
      ExpectReturnedInOrder(TakeNotices(1), device_.get(), blocks, blocks.size() - 1);
    }
  }
  EXPECT_EQ(device_->Close(), kWaveNoError);
  // The skip comes after Close, so the device is already closed.
  if (!landed) {
    GTEST_SKIP() << "the machine was too busy for a pause to land inside a 10 ms block";
  }
}

// --- Resetting ------------------------------------------------------------

TEST_F(WaveOutTest, ResetReturnsEveryBlockAtOnceAndDropsUnplayedAudio) {
  UseDevice("wav:" + wav_path_);
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  Blocks blocks;
  // 200, 1000 and 1000 ms: 3200, 16000 and 16000 bytes.
  for (std::uint32_t ms : {200, 1000, 1000}) blocks.Add(BytesFor(kSpeech, ms));
  WriteAll(blocks);
  const std::vector<Notice> first = TakeNotices(1);
  ASSERT_EQ(first.size(), 1u);
  // Waiting for the first notice puts the reset part-way through the second block.
  ASSERT_EQ(first[0].block, blocks[0]);

  ASSERT_EQ(device_->Reset(), kWaveNoError);
  // QueuedNotices does not wait, so the two unplayed blocks must already be posted when Reset
  // returns.
  const std::vector<Notice> returned = QueuedNotices();
  ExpectReturnedInOrder(returned, device_.get(), blocks, 1);
  // With no blocks left, a second Reset succeeds and posts nothing.
  ASSERT_EQ(device_->Reset(), kWaveNoError);  // nothing left to return
  EXPECT_TRUE(QueuedNotices().empty());

  // The device plays on from a fresh clock after a reset.
  blocks.Add(BytesFor(kSpeech, 100));
  const Clock::time_point rewritten = Clock::now();
  WriteAll(blocks, 3);
  const std::vector<Notice> last = TakeNotices(1);
  ExpectReturnedInOrder(last, device_.get(), blocks, 3);
  if (!last.empty()) {
    // The new 100 ms block must take at least 90 ms of real time after its write.
    EXPECT_GE(last[0].at - rewritten, milliseconds(90));
  }
  EXPECT_EQ(device_->Close(), kWaveNoError);

  const std::string data = WavData(wav_path_, kSpeech);
  const std::string before_reset = blocks.Pcm(0, 3);
  const std::string after_reset = blocks.Pcm(3, 1);
  ASSERT_GE(data.size(), after_reset.size());
  // `played` is the pre-reset audio the file holds; it must cover block 0 but stop inside block 1,
  // so from 3200 up to but not including 19200 bytes. The file is then that prefix followed by the
  // block written after the reset.
  const std::size_t played = data.size() - after_reset.size();
  EXPECT_GE(played, blocks[0]->dwBufferLength);
  EXPECT_LT(played, blocks[0]->dwBufferLength + blocks[1]->dwBufferLength);
  EXPECT_EQ(data, before_reset.substr(0, played) + after_reset);
}

TEST_F(WaveOutTest, ResetWhilePausedStaysPaused) {
  UseDevice("null");
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  Blocks blocks;
  blocks.Add(BytesFor(kSpeech, 100));
  blocks.Add(BytesFor(kSpeech, 100));
  ASSERT_EQ(device_->Pause(), kWaveNoError);
  ASSERT_EQ(device_->Prepare(blocks[0]), kWaveNoError);
  ASSERT_EQ(device_->Write(blocks[0]), kWaveNoError);
  ASSERT_EQ(device_->Reset(), kWaveNoError);
  // Reset returns the block queued while paused.
  EXPECT_EQ(QueuedNotices().size(), 1u);

  ASSERT_EQ(device_->Prepare(blocks[1]), kWaveNoError);
  ASSERT_EQ(device_->Write(blocks[1]), kWaveNoError);
  // The device is still paused after the reset, so the new block is not played.
  EXPECT_FALSE(NextNotice(milliseconds(400)));
  ASSERT_EQ(device_->Restart(), kWaveNoError);
  const std::vector<Notice> notices = TakeNotices(1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].block, blocks[1]);
  EXPECT_EQ(device_->Close(), kWaveNoError);
}

// Blocks are freed right after the device; the device thread must be gone
// by then and post nothing more.
TEST_F(WaveOutTest, DestroyingAPlayingDeviceReturnsItsBlocks) {
  UseDevice("null");
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  // Kept as a number before the reset, because device_ is null afterwards.
  const WParam device = reinterpret_cast<WParam>(device_.get());
  {
    Blocks blocks;
    blocks.Add(BytesFor(kSpeech, 500));
    blocks.Add(BytesFor(kSpeech, 500));
    WriteAll(blocks);
    // Fifty milliseconds in, the first block is part played.
    std::this_thread::sleep_for(milliseconds(50));
    // Destroying the device returns both blocks, and both notices are posted before the reset
    // returns, as the non-waiting QueuedNotices below shows.
    device_.reset();
    const std::vector<Notice> notices = QueuedNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].block, blocks[0]);
    EXPECT_EQ(notices[1].block, blocks[1]);
    EXPECT_EQ(notices[1].device, device);
  }
  // Once the blocks are freed, no further notice may come.
  EXPECT_FALSE(NextNotice(milliseconds(300)));
}

// --- Errors ---------------------------------------------------------------

TEST_F(WaveOutTest, OpenRefusesFormatsItCannotPlay) {
  UseDevice("null");
  struct BadFormat {
    const char* what;
    WaveFormat format;
  };
  std::vector<BadFormat> cases;
  // Each case starts from kSpeech and changes one thing, so only that change can explain the
  // refusal.
  const auto with = [](const char* what, auto change) {
    WaveFormat format = kSpeech;
    change(format);
    return BadFormat{what, format};
  };
  // A format tag other than PCM.
  cases.push_back(with("not PCM", [](WaveFormat& f) { f.wFormatTag = 3; }));
  cases.push_back(with("no channels", [](WaveFormat& f) { f.nChannels = 0; }));
  cases.push_back(with("24 bits", [](WaveFormat& f) { f = Pcm(8000, 1, 24); }));
  cases.push_back(with("0 bits", [](WaveFormat& f) { f.wBitsPerSample = 0; }));
  cases.push_back(with("no rate", [](WaveFormat& f) { f = Pcm(0, 1, 16); }));
  // One 16-bit channel needs a block align of 2, not 4.
  cases.push_back(with("block align", [](WaveFormat& f) { f.nBlockAlign = 4; }));
  // The byte rate must be 8000 × 2 = 16000, not 8000.
  cases.push_back(with("byte rate", [](WaveFormat& f) { f.nAvgBytesPerSec = 8000; }));
  // 65535 × 16 / 8 is 131070, which does not fit the 16-bit block align and is stored as 65534.
  cases.push_back(with("huge channels", [](WaveFormat& f) { f = Pcm(8000, 65535, 16); }));
  for (const BadFormat& bad : cases) {
    EXPECT_EQ(Open(bad.format), kWaveBadFormat) << bad.what;
    // A refused Open leaves the out pointer null.
    EXPECT_EQ(device_, nullptr) << bad.what;
  }
  // A valid stereo format still opens after all the refusals.
  EXPECT_EQ(Open(Pcm(44100, 2, 16)), kWaveNoError);
}

TEST_F(WaveOutTest, OnlyTheMapperAndDeviceZeroExist) {
  UseDevice("null");
  // A null out pointer is an invalid parameter, not a bad id.
  EXPECT_EQ(WaveOut::Open(nullptr, 0, kSpeech, CurrentThreadId()), kWaveInvalidParam);
  // These ids are refused as bad, while -1 and 0 below both open.
  for (int id : {1, 2, 1000}) EXPECT_EQ(Open(kSpeech, id), kWaveBadDeviceId) << id;
  for (int id : {-1, 0}) {
    EXPECT_EQ(Open(kSpeech, id), kWaveNoError) << id;
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->Close(), kWaveNoError);
  }
}

TEST_F(WaveOutTest, UnknownDeviceSettingsAreBadDeviceIds) {
  // Names are matched exactly and case-sensitively; unknown options, a repeated "fast", a "wav:"
  // with no path and other device names are all refused.
  for (const char* setting : {"bogus", "nul", "NULL", "null:x", "null,slow", "null,fast,fast",
                              "wav", "wav:", "wav:,fast", "alsa,fast", "alsa:"}) {
    UseDevice(setting);
    EXPECT_EQ(Open(kSpeech), kWaveBadDeviceId) << setting;
  }
}

TEST_F(WaveOutTest, WavFileThatCannotBeCreatedFailsTheOpen) {
  // The folder does not exist, so the file cannot be created; that is a general error, not a bad
  // device id.
  UseDevice("wav:" + testing::TempDir() + "no-such-dir/out.wav");
  EXPECT_EQ(Open(kSpeech), kWaveError);
  EXPECT_EQ(device_, nullptr);
}

TEST_F(WaveOutTest, BlockCallsCheckTheBlockAndItsState) {
  UseDevice("null");
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  EXPECT_EQ(device_->Prepare(nullptr), kWaveInvalidParam);
  EXPECT_EQ(device_->Unprepare(nullptr), kWaveInvalidParam);
  EXPECT_EQ(device_->Write(nullptr), kWaveInvalidParam);
  WaveBlock no_data;
  no_data.dwBufferLength = 16;
  // A block with a length but no data pointer is refused.
  EXPECT_EQ(device_->Prepare(&no_data), kWaveInvalidParam);

  Blocks blocks;
  blocks.Add(BytesFor(kSpeech, 2000));
  WaveBlock* block = blocks[0];
  // Writing before Prepare fails and leaves the flags as they were.
  EXPECT_EQ(device_->Write(block), kWaveUnprepared);
  EXPECT_EQ(block->dwFlags, 0u);
  ASSERT_EQ(device_->Prepare(block), kWaveNoError);
  EXPECT_EQ(block->dwFlags, kBlockPrepared);
  ASSERT_EQ(device_->Write(block), kWaveNoError);
  EXPECT_EQ(block->dwFlags, kBlockPrepared | kBlockInQueue);
  // The 2000 ms block is still queued, so writing it again, unpreparing it and closing the device
  // are all refused.
  EXPECT_EQ(device_->Write(block), kWaveStillPlaying);
  EXPECT_EQ(device_->Unprepare(block), kWaveStillPlaying);
  EXPECT_EQ(device_->Close(), kWaveStillPlaying);

  ASSERT_EQ(device_->Reset(), kWaveNoError);
  EXPECT_EQ(QueuedNotices().size(), 1u) << "written once, returned once";
  EXPECT_EQ(device_->Unprepare(block), kWaveNoError);
  // Unprepare clears the prepared flag, leaving only done.
  EXPECT_EQ(block->dwFlags, kBlockDone);
  EXPECT_EQ(device_->Close(), kWaveNoError);

  // device_ still holds the closed object, and every call on it reports an invalid handle.
  ASSERT_EQ(device_->Prepare(block), kWaveInvalidHandle);
  EXPECT_EQ(device_->Unprepare(block), kWaveInvalidHandle);
  EXPECT_EQ(device_->Write(block), kWaveInvalidHandle);
  EXPECT_EQ(device_->Pause(), kWaveInvalidHandle);
  EXPECT_EQ(device_->Restart(), kWaveInvalidHandle);
  EXPECT_EQ(device_->Reset(), kWaveInvalidHandle);
  EXPECT_EQ(device_->Close(), kWaveInvalidHandle);
}

// A full disk loses the audio, not the blocks: they still come back, and
// Close reports the loss.
TEST_F(WaveOutTest, FullDiskSurfacesAtClose) {
  UseDevice("wav:" + wav_path_ + ",fast");
  ASSERT_EQ(Open(kSpeech), kWaveNoError);
  // Swapped in after Open, so the open itself succeeds; each later write fails with ENOSPC.
  SystemCalls().write = [](int, const void*, std::size_t) -> long {
    errno = ENOSPC;
    return -1;
  };
  Blocks blocks;
  blocks.Add(BytesFor(kSpeech, 100));
  blocks.Add(BytesFor(kSpeech, 100));
  WriteAll(blocks);
  // The failed writes still return both blocks in order.
  ExpectReturnedInOrder(TakeNotices(2), device_.get(), blocks, 0);
  EXPECT_EQ(device_->Close(), kWaveError);
  // Restores the real system calls before the file is read back.
  ResetSystemCalls();
  // No PCM reached the disk, so the data is empty and the header's sizes must still match the
  // file.
  EXPECT_EQ(WavData(wav_path_, kSpeech), "") << "the header still matches the file";
}

}  // namespace
}  // namespace platform::wave_test

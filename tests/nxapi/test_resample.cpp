// Sample-rate conversion: the output-rate setting, the resampler slot table
// and the piece-by-piece conversion of a handle's audio.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "../support/log_capture.h"
#include "audio/nxapi_resample.h"
#include "audio/nxapi_resample_frame.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi.h"
#include "timing/nxsync_history.h"

namespace {

using lorvane::test::LogCapture;

// Tests the resampler on a zeroed VOICE_INFO with an engine rate of 22050 Hz.
// NXAPI_SetOutputSampling sets the output rate and the ratio rate/22050. SetFrame_Resampling
// converts each piece through the address of its buffer pointer, opens a resampler slot on the
// first piece it converts, and when called with a size of zero or less returns the held-back tail
// and closes the slot. Sine tones are the input, and the output length together with the count of
// rising zero crossings shows that a second of tone stays a second at the same pitch. The slot
// table is initialized before each test and released after it.
constexpr int kEngineRate = 22050;

// Sample i is 12000·sin(2π·f·i/rate), well inside the 16-bit range; 22050 samples at 22050 Hz make
// one second with f periods.
std::vector<int16_t> Sine(double frequency, int rate, int samples) {
  std::vector<int16_t> pcm(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    pcm[static_cast<std::size_t>(i)] =
        static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
  }
  return pcm;
}

// Sign changes from negative to non-negative: one per period of a tone.
int RisingZeroCrossings(const std::vector<int16_t>& pcm) {
  int crossings = 0;
  // Starting at 1 compares each sample with the one before it; one second of a 440 Hz tone gives
  // about 440 crossings.
  for (std::size_t i = 1; i < pcm.size(); ++i) {
    if (pcm[i - 1] < 0 && pcm[i] >= 0) ++crossings;
  }
  return crossings;
}

// A piece as the pipeline hands it over: a buffer from the SDK's allocator.
class Piece {
 public:
  // size_ is counted in bytes, two per 16-bit sample, and the samples are copied into a buffer
  // from nx_malloc.
  explicit Piece(const std::vector<int16_t>& pcm) : size_(static_cast<int>(pcm.size() * 2)) {
    data_ = static_cast<char*>(nx_malloc(static_cast<std::size_t>(size_)));
    std::memcpy(data_, pcm.data(), static_cast<std::size_t>(size_));
  }
  // An empty piece has a null buffer and size 0; it receives the drained tail.
  Piece() = default;
  ~Piece() { nx_free(data_); }
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;

  // Because the pointer's address is handed out, the conversion can change which buffer data_
  // points to; Samples and the destructor both use whatever it points to by then.
  char** address() { return &data_; }
  int size() const { return size_; }
  // bytes is the count a conversion returned; an odd count loses its last byte to the division.
  std::vector<int16_t> Samples(int bytes) const {
    std::vector<int16_t> pcm(static_cast<std::size_t>(bytes / 2));
    std::memcpy(pcm.data(), data_, pcm.size() * 2);
    return pcm;
  }

 private:
  char* data_ = nullptr;
  int size_ = 0;
};

class ResampleTest : public ::testing::Test {
 protected:
  // The table is initialized first. The zeroed voice then gets the engine rate, no output rate
  // (-1), no open slot (-1), a ratio of 1.0 and buffer output.
  ResampleTest() {
    nxapi_resampler_table_init();
    std::memset(&voice_, 0, sizeof voice_);
    voice_.audio.audiofmt.nSampling = kEngineRate;
    voice_.nOutputSampling = -1;
    voice_.nResamplerSlot = -1;
    voice_.dOutputRatio = 1.0;
    voice_.OutputType = NXAPI_OUTPUT_BUFFER;
  }
  // Releasing the table after each test keeps slots left open by a test, such as those taken in
  // NoFreeSlotProducesNoAudio, from carrying over to the next one.
  ~ResampleTest() override { nxapi_resampler_table_release(); }

  // Converts the whole of `pcm` as one piece, then drains; the samples of
  // both, in order.
  std::vector<int16_t> ConvertAndDrain(const std::vector<int16_t>& pcm) {
    Piece piece(pcm);
    const int converted = SetFrame_Resampling(&voice_, piece.address(), piece.size());
    EXPECT_GT(converted, 0);
    std::vector<int16_t> out = piece.Samples(converted);
    Piece tail;
    // A size of 0 asks for the held-back tail. tail starts with a null buffer, so the drained
    // bytes can only be read if the call fills the pointer through its address.
    const int drained = SetFrame_Resampling(&voice_, tail.address(), 0);
    EXPECT_GT(drained, 0);
    const std::vector<int16_t> rest = tail.Samples(drained);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }

  LogCapture log_;
  VOICE_INFO voice_;
};

TEST_F(ResampleTest, SetOutputSamplingAcceptsOnlyTheListedRates) {
  // Starting from the unset rate each time, every listed rate is accepted and the ratio becomes
  // rate/22050; for example 8000/22050 is about 0.3628.
  for (int rate : {8000, 11025, 16000, 22050, 44100, 48000}) {
    SCOPED_TRACE(rate);
    voice_.nOutputSampling = -1;
    EXPECT_EQ(NXAPI_SetOutputSampling(&voice_, rate), 0);
    EXPECT_EQ(voice_.nOutputSampling, rate);
    EXPECT_DOUBLE_EQ(voice_.dOutputRatio, static_cast<double>(rate) / kEngineRate);
  }
  // The rate is set back to 8000 before each refused value, so each check shows that a refusal
  // leaves both the rate and the ratio at their 8000 values. 22051 shows that only exact listed
  // values pass.
  for (int rate : {32000, 0, -1, 96000, 22051}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 8000), 0);
    EXPECT_EQ(NXAPI_SetOutputSampling(&voice_, rate), NXAPI_INVALID_VALUE_ERROR);
    EXPECT_EQ(voice_.nOutputSampling, 8000);
    EXPECT_DOUBLE_EQ(voice_.dOutputRatio, 8000.0 / kEngineRate);
  }
  // The log line carrying the requested value appears exactly once for 32000.
  EXPECT_EQ(log_.Matching("NXAPI_SetOutputSampling : 32000").size(), 1u);
}

TEST_F(ResampleTest, SetOutputSamplingToTheCurrentRateChangesNothing) {
  voice_.nOutputSampling = 16000;
  voice_.dOutputRatio = 0.5;  // stale on purpose: an equal rate must not recompute it
  EXPECT_EQ(NXAPI_SetOutputSampling(&voice_, 16000), 0);
  EXPECT_DOUBLE_EQ(voice_.dOutputRatio, 0.5);
}

TEST_F(ResampleTest, SetOutputSamplingRefusesANullHandle) {
  EXPECT_EQ(NXAPI_SetOutputSampling(nullptr, 8000), NXAPI_INVALID_PARAM_ERROR);
  // With no handle, the error from the call is still readable through GetLastErrorInfo(nullptr).
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_FALSE(log_.Matching("Invalid param").empty());
}

TEST_F(ResampleTest, ConversionScalesLengthAndKeepsTheTone) {
  for (int rate : {8000, 44100}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, rate), 0);
    // One second of 440 Hz goes in; at 8000 Hz about 8000 samples and 440 crossings should come
    // out, and at 44100 Hz about 44100 samples.
    const std::vector<int16_t> out = ConvertAndDrain(Sine(440, kEngineRate, kEngineRate));
    // One second in, one second out.
    EXPECT_NEAR(static_cast<double>(out.size()), rate, 4);
    EXPECT_NEAR(RisingZeroCrossings(out), 440, 2);
    // The drain closed the slot, so the next rate in the loop opens a slot of its own.
    EXPECT_EQ(voice_.nResamplerSlot, -1);
  }
}

// Word positions handed out by the history are scaled by the ratio of the
// audio they belong to, so each converted piece brings the history up to
// the handle's ratio.
TEST_F(ResampleTest, ConversionCopiesTheRatioIntoTheWordHistory) {
  // The history starts at ratio 1.0, so it only reaches 8000/22050 if a converted piece copies the
  // handle's ratio into it.
  voice_.pSyncHistory = nxsync_history_new(1.0);
  ASSERT_NE(voice_.pSyncHistory, nullptr);
  ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 8000), 0);
  ConvertAndDrain(Sine(440, kEngineRate, kEngineRate / 10));
  EXPECT_DOUBLE_EQ(voice_.pSyncHistory->dOutputRatio, voice_.dOutputRatio);
  EXPECT_DOUBLE_EQ(voice_.pSyncHistory->dOutputRatio, 8000.0 / kEngineRate);
  nxsync_history_free(voice_.pSyncHistory);
  voice_.pSyncHistory = nullptr;
}

TEST_F(ResampleTest, BlocksConvertLikeOnePiece) {
  ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 16000), 0);
  const std::vector<int16_t> tone = Sine(300, kEngineRate, kEngineRate);
  std::vector<int16_t> out;
  constexpr int kBlock = 1000;
  // 22050 samples in blocks of 1000 make 22 full blocks and a last block of 50. The slot stays
  // open between calls, so the joined output must match one second at 16000 Hz as if the tone had
  // been converted whole.
  for (std::size_t start = 0; start < tone.size(); start += kBlock) {
    const std::size_t end = std::min(tone.size(), start + kBlock);
    Piece piece(std::vector<int16_t>(tone.begin() + static_cast<long>(start),
                                     tone.begin() + static_cast<long>(end)));
    const int bytes = SetFrame_Resampling(&voice_, piece.address(), piece.size());
    ASSERT_GT(bytes, 0);
    const std::vector<int16_t> samples = piece.Samples(bytes);
    out.insert(out.end(), samples.begin(), samples.end());
  }
  Piece tail;
  // A negative size drains the tail just as zero does.
  const int drained = SetFrame_Resampling(&voice_, tail.address(), -1);
  ASSERT_GT(drained, 0);
  const std::vector<int16_t> rest = tail.Samples(drained);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_NEAR(static_cast<double>(out.size()), 16000, 4);
  EXPECT_NEAR(RisingZeroCrossings(out), 300, 2);
}

// Pieces of about 10 s, whose output budget (bytes times the output rate)
// leaves the 32-bit range: 22050 -> 48000 wraps to a small positive budget
// there, 48000 -> 44100 to a negative one. Either way the whole piece must
// come out.
TEST_F(ResampleTest, LargePieceIsConvertedCompletely) {
  struct Case {
    int inRate;
    int outRate;
    int samples;
  };
  // 230000 samples at 22050 Hz are about 10.43 s, which makes about 500680 samples at 48000 Hz;
  // 480000 samples at 48000 Hz are exactly 10 s, which makes 441000 samples at 44100 Hz.
  for (const Case& c : {Case{22050, 48000, 230000}, Case{48000, 44100, 480000}}) {
    SCOPED_TRACE(c.outRate);
    voice_.audio.audiofmt.nSampling = c.inRate;
    // The output rate is reset before each case so SetOutputSampling sees a new value and computes
    // the ratio against the new input rate; an equal rate would leave the old ratio in place.
    voice_.nOutputSampling = -1;
    ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, c.outRate), 0);
    const std::vector<int16_t> out = ConvertAndDrain(Sine(1000, c.inRate, c.samples));
    const double seconds = static_cast<double>(c.samples) / c.inRate;
    EXPECT_NEAR(static_cast<double>(out.size()), seconds * c.outRate, 4);
    EXPECT_NEAR(RisingZeroCrossings(out), seconds * 1000, 2);
  }
}

TEST_F(ResampleTest, PiecesPassUnchangedWithoutConversion) {
  struct Case {
    const char* name;
    int outputRate;
    short outputType;
  };
  // These are three cases where no conversion happens: no output rate, an output rate equal to the
  // engine rate, and device output even with 8000 set. In each one the size and bytes come back
  // unchanged and no slot opens.
  const Case cases[] = {{"no rate", -1, NXAPI_OUTPUT_BUFFER},
                        {"engine rate", kEngineRate, NXAPI_OUTPUT_BUFFER},
                        {"device output", 8000, NXAPI_OUTPUT_DEVICE}};
  const std::vector<int16_t> tone = Sine(440, kEngineRate, 2205);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    voice_.nOutputSampling = c.outputRate;
    voice_.OutputType = c.outputType;
    Piece piece(tone);
    EXPECT_EQ(SetFrame_Resampling(&voice_, piece.address(), piece.size()), piece.size());
    EXPECT_EQ(piece.Samples(piece.size()), tone);
    EXPECT_EQ(voice_.nResamplerSlot, -1);
  }
}

TEST_F(ResampleTest, DrainingClosesTheSlotAndLogs) {
  ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 8000), 0);
  Piece piece(Sine(440, kEngineRate, 2205));
  ASSERT_GT(SetFrame_Resampling(&voice_, piece.address(), piece.size()), 0);
  // The first converted piece opens a slot, and the init log line records both rates.
  const int slot = voice_.nResamplerSlot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(log_.Matching("[RATEAPI_MULTI_INIT] SetFrame_Resampling() "
                          "pVoice->audio.audiofmt.nSampling(22050.0), pVoice->nOutputSampling(8000.0)")
                .size(),
            1u);

  Piece tail;
  const int drained = SetFrame_Resampling(&voice_, tail.address(), 0);
  EXPECT_GT(drained, 0);
  EXPECT_EQ(voice_.nResamplerSlot, -1);
  // The 64-sample scratch is 128 bytes, matching the capacity passed; with no input, the call only
  // tests whether the old slot number still answers.
  std::vector<int16_t> scratch(64);
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot, nullptr, 0, scratch.data(), 128), -1);  // slot given back
  EXPECT_EQ(log_.Matching("[RATEAPI_MULTI_UNINIT] SetFrame_Resampling()").size(), 1u);
  EXPECT_EQ(log_.Matching("[SetFrame_Resampling] nSize(in) = 0, nPlaySize(out)=" +
                          std::to_string(drained))
                .size(),
            1u);

  // With no slot open a drain has nothing to do.
  Piece nothing;
  EXPECT_EQ(SetFrame_Resampling(&voice_, nothing.address(), 0), 0);
}

// The rates stopped differing while a slot was open: the held-back tail of
// the earlier audio comes first, the new piece follows untouched.
TEST_F(ResampleTest, SlotOpenWhenConversionStopsKeepsTailAndPiece) {
  ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 8000), 0);
  Piece first(Sine(440, kEngineRate, 2205));
  ASSERT_GT(SetFrame_Resampling(&voice_, first.address(), first.size()), 0);
  // Setting the rate by hand rather than through SetOutputSampling leaves the slot open while
  // conversion is no longer needed.
  voice_.nOutputSampling = kEngineRate;

  const std::vector<int16_t> tone = Sine(440, kEngineRate, 500);
  Piece second(tone);
  const int out = SetFrame_Resampling(&voice_, second.address(), second.size());
  // More bytes come back than the second piece holds because the first piece's tail is placed
  // ahead of it; the last 500 samples must equal the tone exactly.
  ASSERT_GT(out, second.size());
  const std::vector<int16_t> samples = second.Samples(out);
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), samples.end() - static_cast<long>(tone.size())));
  EXPECT_EQ(voice_.nResamplerSlot, -1);
}

TEST_F(ResampleTest, NoFreeSlotProducesNoAudio) {
  std::vector<int> taken;
  // This takes every slot; the checks show they are handed out in order from 0 to
  // NX_MAX_RESAMPLER_SLOT - 1, and one more request gets -1.
  for (int i = 0; i < NX_MAX_RESAMPLER_SLOT; ++i) taken.push_back(RATEAPI_MULTI_INIT(kEngineRate, 8000));
  EXPECT_EQ(taken.front(), 0);
  EXPECT_EQ(taken.back(), NX_MAX_RESAMPLER_SLOT - 1);
  EXPECT_EQ(RATEAPI_MULTI_INIT(kEngineRate, 8000), -1);

  ASSERT_EQ(NXAPI_SetOutputSampling(&voice_, 8000), 0);
  Piece piece(Sine(440, kEngineRate, 2205));
  // With no slot available the piece yields 0 bytes and no slot is recorded; the log pairs 0
  // output bytes with the 4410 input bytes (2205 samples × 2).
  EXPECT_EQ(SetFrame_Resampling(&voice_, piece.address(), piece.size()), 0);
  EXPECT_EQ(voice_.nResamplerSlot, -1);
  EXPECT_EQ(log_.Matching("nPlaySize is zero after resampling : 0, 4410").size(), 1u);

  // A freed slot is found again.
  RATEAPI_MULTI_UNINIT(taken[7]);
  // Slot 7 is the only free one, so the search returns it.
  EXPECT_EQ(RATEAPI_MULTI_INIT(kEngineRate, 8000), 7);
}

TEST_F(ResampleTest, ProcessReportsItsErrors) {
  const int slot = RATEAPI_MULTI_INIT(kEngineRate, 8000);
  ASSERT_GE(slot, 0);
  const std::vector<int16_t> in = Sine(440, kEngineRate, 441);
  std::vector<int16_t> out(1000);
  const int inBytes = static_cast<int>(in.size() * 2);
  const int capacity = static_cast<int>(out.size() * 2);

  // slot + 1 was never opened, and -1 and NX_MAX_RESAMPLER_SLOT fall outside the table, so all
  // three give -1; a null output gives -30 and a zero capacity gives -40.
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot + 1, in.data(), inBytes, out.data(), capacity), -1);
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(-1, in.data(), inBytes, out.data(), capacity), -1);
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(NX_MAX_RESAMPLER_SLOT, in.data(), inBytes, out.data(), capacity), -1);
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot, in.data(), inBytes, nullptr, capacity), -30);
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot, in.data(), inBytes, out.data(), 0), -40);

  // A small capacity bounds the output instead of being overrun.
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot, in.data(), inBytes, out.data(), 20), 20);
  RATEAPI_MULTI_UNINIT(slot);
  // After UNINIT the same slot number answers -1.
  EXPECT_EQ(RATEAPI_MULTI_PROCESS(slot, in.data(), inBytes, out.data(), capacity), -1);
}

TEST_F(ResampleTest, InitRefusesRatesThatAreNoAudioRate) {
  // A zero rate, a negative rate and NaN are each refused with -1.
  EXPECT_EQ(RATEAPI_MULTI_INIT(0, 8000), -1);
  EXPECT_EQ(RATEAPI_MULTI_INIT(kEngineRate, -8000), -1);
  EXPECT_EQ(RATEAPI_MULTI_INIT(std::nan(""), 8000), -1);
}

}  // namespace

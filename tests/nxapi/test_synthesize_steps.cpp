// The steps of a request on the caller's thread, with the tone voice: the
// audio that reaches buffer events and files, block sizes, rate conversion.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "audio/nxapi_frame_buffer.h"
#include "lorvane_test_paths.h"
#include "output/nxapi_pull_save.h"
#include "request/nxapi_request.h"
#include "sdk_test_fixture.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;

// Samples the tone engine spends on a word of `bytes` bytes.
int WordSamples(int bytes, bool ends_sentence) {
  // Integer division gives 220 samples per byte, 110 per word and 1102 more at a sentence end, so
  // "Hello" is 5*220+110 = 1210 and "world." is 6*220+110+1102 = 2532.
  return bytes * (kRate / 100) + kRate / 200 + (ends_sentence ? kRate / 20 : 0);
}

// Records what the event callback saw in one run; tests reset it with Captured{} before each run
// so runs don't mix.
struct Captured {
  std::vector<char> audio;
  std::vector<int> block_sizes;
  std::vector<int> ids;
};
// Capture has no user pointer, so it reaches the fixture's record through this global, which SetUp
// sets before the callback is registered.
Captured* g_captured = nullptr;

// Every event id is kept in order; only buffer events append their bytes to audio and their size
// to block_sizes.
void Capture(VOICE_INFO*, int id, EVENT_PARAM* param) {
  g_captured->ids.push_back(id);
  if (id == AUDIO_EVENT_AUDIO_BUFFER) {
    const char* bytes = static_cast<const char*>(param->pAudioBuffer);
    g_captured->audio.insert(g_captured->audio.end(), bytes, bytes + param->nBufferSize);
    g_captured->block_sizes.push_back(param->nBufferSize);
  }
}

class SynthesizeSteps : public SdkTest {
 protected:
  void SetUp() override {
    // The converter and file writer are copied before NXAPI_Init so that Init links them for this
    // fixture.
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
    g_captured = &captured_;
    ASSERT_EQ(NXAPI_SetEvent(handle_, Capture, 0xFFFF), 0);
  }
  void TearDown() override {
    NXAPI_ReleaseHandle(handle_);
    g_captured = nullptr;
  }

  // The whole request on this thread, as a synchronous request runs it.
  int Run(const char* text, int size) {
    // -1 takes the text up to its terminator, and size is the block size the steps deliver in.
    int result = NXAPI_ReadySynthesize(handle_, text, -1, 0, size);
    if (result != 0) return result;
    // Init's result is kept apart: if Init failed, that code is the run's result, and the steps
    // and the close still run.
    result = InitSynthesize(&g_NXAPIDll, handle_, 0);
    int step = result;
    // The counter stops a step that never turns negative from hanging the test; -1 is the normal
    // end, and any other negative value is an error.
    int steps = 0;
    while (step >= 0 && ++steps < 100000) step = Synthesize(nullptr, &g_NXAPIDll, handle_);
    // Called on every path, so the handle is ready for the next request.
    CloseSynthesize(&g_NXAPIDll, handle_, -1);
    // Init's error comes first; otherwise a last step of -1 becomes 0, and any other last step
    // value is returned as it is.
    return result != 0 ? result : (step == -1 ? 0 : step);
  }

  Captured captured_;
  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
};

// "Hello world." with the default 200 ms trailing pause.
int ExpectedSamples() { return WordSamples(5, false) + WordSamples(6, true) + kRate * 200 / 1000; }

TEST_F(SynthesizeSteps, FileGetsExactlyTheAudioTheToneRulesPredict) {
  const fs::path wav = scratch_.path() / "hello.wav";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, wav.string().c_str(), 5), 0);
  ASSERT_EQ(Run("Hello world.", 0), 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ(info.channels, 1);
  // 1210 + 2532 + 4410 for the 200 ms pause = 8152 frames.
  EXPECT_EQ(info.frames, ExpectedSamples());
  sf_close(file);
  // With file output no buffer events are sent, only the end of synthesis.
  EXPECT_EQ(captured_.ids, std::vector<int>{AUDIO_EVENT_SYNTH_END});
}

TEST_F(SynthesizeSteps, HostSpeaksToAFileAtAnotherRateThroughTheExports) {
  const fs::path wav = scratch_.path() / "hello8k.wav";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, wav.string().c_str(), 5), 0);
  ASSERT_EQ(NXAPI_SetOutputSampling(handle_, 8000), 0);
  // Goes through the public Speak export, converting to 8000 Hz on the way to the file.
  ASSERT_EQ(NXAPI_Speak(handle_, "Hello world.", -1, 0), 0);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 8000);
  const double expected = ExpectedSamples() * 8000.0 / kRate;
  // 8152 * 8000 / 22050 is about 2957.6 frames.
  EXPECT_NEAR(static_cast<double>(info.frames), expected, 16.0);
  sf_close(file);
}

TEST_F(SynthesizeSteps, BufferEventsCarryTheSameAudioAsTheFileInBlocksOfTheAskedSize) {
  const fs::path wav = scratch_.path() / "hello.wav";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, wav.string().c_str(), 0), 0);  // raw 16-bit PCM
  ASSERT_EQ(Run("Hello world.", 0), 0);
  std::ifstream raw(wav, std::ios::binary);
  const std::vector<char> file_pcm((std::istreambuf_iterator<char>(raw)), {});
  // At two bytes a sample this is 2 * 8152 = 16304 bytes, the reference each buffer case must
  // match.
  ASSERT_EQ(file_pcm.size(), 2u * ExpectedSamples());

  struct Case {
    int size;
    int block;  // every block but the last has this size (0: one block)
  };
  // One 100 ms engine frame is 2205 samples * 2 = 4410 bytes, the block a size of -1 should yield.
  const int frame_bytes = kRate / 10 * 2;
  for (const Case& c : {Case{3200, 3200}, Case{-1, frame_bytes}, Case{0, 0}}) {
    SCOPED_TRACE(c.size);
    // Capture appends across runs, so each case starts empty.
    captured_ = Captured{};
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, c.size), 0);
    ASSERT_EQ(Run("Hello world.", c.size), 0);
    EXPECT_EQ(captured_.audio, file_pcm);
    ASSERT_FALSE(captured_.block_sizes.empty());
    if (c.block == 0) {
      EXPECT_EQ(captured_.block_sizes.size(), 1u) << "block size 0 delivers the request at once";
    } else {
      // Every block but the last has the asked size; the last holds the remainder and may be
      // shorter.
      for (std::size_t i = 0; i + 1 < captured_.block_sizes.size(); ++i) {
        EXPECT_EQ(captured_.block_sizes[i], c.block) << i;
      }
      EXPECT_LE(captured_.block_sizes.back(), c.block);
    }
    EXPECT_EQ(captured_.ids.back(), AUDIO_EVENT_SYNTH_END);
  }
}

TEST_F(SynthesizeSteps, OutputRateConversionChangesTheLengthByTheRatio) {
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 0), 0);
  ASSERT_EQ(Run("Hello world.", 0), 0);
  // The native sample count comes from a single-block run and is the base for both rates.
  const double native = static_cast<double>(captured_.audio.size()) / 2;
  for (int rate : {8000, 44100}) {
    SCOPED_TRACE(rate);
    captured_ = Captured{};
    ASSERT_EQ(NXAPI_SetOutputSampling(handle_, rate), 0);
    ASSERT_EQ(Run("Hello world.", 0), 0);
    // About 2957.6 samples at 8000 Hz and 16304 at 44100 Hz; the slack is 1% plus 16.
    const double expected = native * rate / kRate;
    EXPECT_NEAR(static_cast<double>(captured_.audio.size()) / 2, expected, expected * 0.01 + 16);
    // The rate stays set across iterations, yet each run must release its converter slot.
    EXPECT_EQ(handle_->nResamplerSlot, -1) << "the request closes its converter";
  }
}

TEST_F(SynthesizeSteps, EngineFailureEndsTheRequestWithItsCode) {
  const fs::path root = scratch_.path() / "failing";
  fs::create_directories(root / "bin");
  fs::copy_file(LORVANE_TONE_ENG_LIB, root / "bin" / LibraryFile("nx_eng"));
  // frame_result and frame_at in this engine's tone.ini make a frame fail during synthesis.
  scratch_.Write("failing/tone.ini", "frame_result=-3\nframe_at=1\n");
  ENGINE_INFO* failing =
      NXAPI_AddNewEngineInfo("failing", "f22", 100, root.string().c_str(), "eng", "F", 1252, "en-us", "px", 0);
  ASSERT_NE(failing, nullptr);
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, failing), 0);
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  EXPECT_EQ(Run("Hello world.", 3200), -183);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, -183);
  // The request was closed after the failure, leaving no voice list on the handle.
  EXPECT_EQ(handle_->pVoiceList, nullptr);
}

TEST_F(SynthesizeSteps, PulledBlocksAreConvertedIntoTheRemainderAndDrainedOnFlush) {
  // SaveRemBuffer2 is called directly, so the test gives the handle its own buffer info and frees
  // it at the end.
  handle_->pBufferInfo = nxapi_buffer_info_new(0);
  std::vector<char> block(2 * kRate / 10, 0);  // 100 ms
  // The low byte of each sample follows i % 200, so the block is not silent.
  for (std::size_t i = 0; i < block.size(); i += 2) block[i] = static_cast<char>(i % 200);

  // Without conversion the bytes go in as they are.
  EXPECT_EQ(SaveRemBuffer2(handle_, block.data(), static_cast<int>(block.size()), 0), static_cast<int>(block.size()));
  // With no rate set, the remainder grows by exactly the bytes passed.
  EXPECT_EQ(handle_->pBufferInfo->nRemSize, static_cast<int>(block.size()));
  nxapi_buffer_info_free(handle_->pBufferInfo);
  handle_->pBufferInfo = nxapi_buffer_info_new(0);

  ASSERT_EQ(NXAPI_SetOutputSampling(handle_, 8000), 0);
  int total = 0;
  // Ten 100 ms blocks make one second, 22050 samples in.
  for (int i = 0; i < 10; ++i) total += SaveRemBuffer2(handle_, block.data(), static_cast<int>(block.size()), 0);
  // A call with no data and the last flag 1 drains what the converter still holds and closes it.
  total += SaveRemBuffer2(handle_, nullptr, 0, 1);
  EXPECT_EQ(handle_->nResamplerSlot, -1) << "the flush closes the converter";
  EXPECT_EQ(total, handle_->pBufferInfo->nRemSize);
  // 10 * 2205 * 8000 / 22050 = 8000 samples.
  EXPECT_NEAR(total / 2.0, 10 * (kRate / 10) * 8000.0 / kRate, 16.0) << "one second at 8000 Hz";
  // The converter is already closed, so a second flush adds nothing.
  EXPECT_EQ(SaveRemBuffer2(handle_, nullptr, 0, 1), 0) << "nothing left to drain";
  nxapi_buffer_info_free(handle_->pBufferInfo);
  handle_->pBufferInfo = nullptr;
}

TEST_F(SynthesizeSteps, Utf8TextIsConvertedWithAMapToTheCallersBytes) {
  ASSERT_EQ(NXAPI_ReadySynthesize(handle_, "caf\xc3\xa9 ok", -1, NXAPI_TEXT_UTF8, -1), 0);
  // The two-byte UTF-8 sequence becomes a single byte in the prepared text.
  EXPECT_EQ(std::string(handle_->pText, handle_->nTextLen), "caf\xe9 ok");
  ASSERT_EQ(handle_->nPosMapCount, 7);
  const std::vector<int> map(handle_->pPosMap, handle_->pPosMap + handle_->nPosMapCount);
  // Entry i is the caller's offset of converted byte i: offsets 3 and 4 become byte 3, so the
  // bytes after it map one further on (4 to 5, 5 to 6, 6 to 7).
  EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
}

}  // namespace
}  // namespace lorvane::test

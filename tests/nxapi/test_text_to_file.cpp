// NXAPI_TextToFile with the tone voice: its refusals, the audio it writes
// against the whole-request file output, streaming, and failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "../support/wav_files.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// The engine's native rate; header-less output is checked against it in bytes.
constexpr int kRate = 22050;
constexpr int kRawFormat = 0;  // 16-bit PCM without a header
constexpr int kWavFormat = 5;

std::string Words(int count) {
  std::string text;
  // Every tenth word ends a sentence: 200 words make 180 * 5 + 20 * 6 = 1020 bytes, and 1600 words
  // make 8160.
  for (int i = 0; i < count; ++i) text += i % 10 == 9 ? "word. " : "word ";
  return text;
}

class TextToFile : public SdkTest {
 protected:
  void SetUp() override {
    // Only nxconv and nxsave are copied, so the SSML parser stays unlinked, which a refusal case
    // below relies on.
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    engine_ = AddTone("tone", "");
    ASSERT_NE(engine_, nullptr);
    handle_ = NXAPI_CreateHandle();
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  }
  void TearDown() override { NXAPI_ReleaseHandle(handle_); }

  // A tone voice under its own data root; `ini` becomes its tone.ini.
  ENGINE_INFO* AddTone(const char* speaker, const std::string& ini) {
    const fs::path root = InstallToneEngine(scratch_.path(), speaker);
    // An empty ini writes no tone.ini for the voice.
    if (!ini.empty()) scratch_.Write(std::string(speaker) + "/tone.ini", ini);
    return AddToneEngineInfo(speaker, root);
  }

  // The same text through the whole-request path and through TextToFile,
  // both raw; returns {whole request, streamed}.
  std::pair<std::vector<char>, std::vector<char>> BothWays(const std::string& text) {
    const fs::path whole = scratch_.path() / "whole.pcm";
    const fs::path streamed = scratch_.path() / "streamed.pcm";
    EXPECT_EQ(NXAPI_SetOutputFile(handle_, whole.string().c_str(), kRawFormat), 0);
    EXPECT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
    EXPECT_EQ(NXAPI_SetOutputFile(handle_, streamed.string().c_str(), kRawFormat), 0);
    EXPECT_EQ(NXAPI_TextToFile(handle_, text.c_str(), -1, 0), 0);
    // TextToFile must leave no error on the handle after a success.
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);
    return {ReadBytes(whole), ReadBytes(streamed)};
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
};

TEST_F(TextToFile, WritesWhatTheWholeRequestWritesAtTheEngineRateAndConverted) {
  const std::string text = "Hello world. This is the tone voice, written as it comes.";
  auto [whole, streamed] = BothWays(text);
  // Over 20000 bytes spans several 4410-byte engine frames, so block joins are compared too.
  ASSERT_GT(whole.size(), 20000u);
  EXPECT_EQ(streamed, whole);

  for (int rate : {8000, 44100}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(NXAPI_SetOutputSampling(handle_, rate), 0);
    auto [whole_converted, streamed_converted] = BothWays(text);
    const double expected = static_cast<double>(whole.size()) * rate / kRate;
    // The rate stays set for later calls; the tolerance is 1% plus 32 bytes around whole.size() *
    // rate / 22050.
    EXPECT_NEAR(static_cast<double>(streamed_converted.size()), expected, expected * 0.01 + 32);
    // Streaming converts block by block, yet it must give the same bytes as converting the whole
    // request.
    EXPECT_EQ(streamed_converted, whole_converted);
    EXPECT_EQ(handle_->nResamplerSlot, -1) << "every converter is drained and closed";
  }
}

TEST_F(TextToFile, WavFileHasTheRateAndLengthOfTheSpeech) {
  const fs::path wav = scratch_.path() / "speech.wav";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, wav.string().c_str(), kWavFormat), 0);
  ASSERT_EQ(NXAPI_TextToFile(handle_, "Hello world.", -1, 0), 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ(info.channels, 1);
  // Two words, one ending a sentence, and the 200 ms trailing pause.
  const int word = kRate / 100, gap = kRate / 200, sentence = kRate / 20;
  // 1100 + 110 + 1320 + 110 + 1102 + 4410 = 8152 frames; kRate / 5 is the 200 ms pause.
  EXPECT_EQ(info.frames, 5 * word + gap + 6 * word + gap + sentence + kRate / 5);
  sf_close(file);
  // The handle keeps its engine and output for the next request.
  EXPECT_STREQ(handle_->szSpeaker, "tone");
  EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_FILE);
}

// Live bytes of the SDK's allocations, through its memory hooks.
struct MemoryMeter {
  std::mutex mutex;
  std::map<void*, std::size_t> live;
  std::size_t current = 0;
  std::size_t peak = 0;

  void Add(void* p, std::size_t size) {
    // A failed allocation adds nothing.
    if (p == nullptr) return;
    std::lock_guard lock(mutex);
    live[p] = size;
    current += size;
    if (current > peak) peak = current;
  }
  void Remove(void* p) {
    std::lock_guard lock(mutex);
    auto it = live.find(p);
    // Blocks allocated before the hooks were set are unknown here and are ignored, so freeing them
    // never lowers current.
    if (it == live.end()) return;
    current -= it->second;
    live.erase(it);
  }
  // Starts a new peak from the present level and returns that level as the baseline.
  std::size_t ResetPeak() {
    std::lock_guard lock(mutex);
    peak = current;
    return current;
  }
};
MemoryMeter* g_meter = nullptr;

void* MeterMalloc(std::size_t size) {
  void* p = std::malloc(size);
  g_meter->Add(p, size);
  return p;
}
void* MeterCalloc(std::size_t count, std::size_t size) {
  void* p = std::calloc(count, size);
  // calloc is counted as count * size bytes.
  g_meter->Add(p, count * size);
  return p;
}
void* MeterRealloc(void* old, std::size_t size) {
  // The old block leaves the count before realloc, and the new one joins after it.
  g_meter->Remove(old);
  void* p = std::realloc(old, size);
  g_meter->Add(p, size);
  return p;
}
void MeterFree(void* p) {
  g_meter->Remove(p);
  std::free(p);
}

TEST_F(TextToFile, MemoryDoesNotGrowWithTheLengthOfTheSpeech) {
  MemoryMeter meter;
  g_meter = &meter;
  // From here the SDK allocates through the meter; the hooks are reset to null at the end of the
  // test.
  NXAPI_SetCallback4ExternalMemory(MeterMalloc, MeterCalloc, MeterRealloc, MeterFree);
  const fs::path out = scratch_.path() / "long.pcm";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, out.string().c_str(), kRawFormat), 0);

  // Peak bytes above the resting level while writing `words` words.
  auto peak_for = [&](int words, auto request) {
    const std::string text = Words(words);
    const std::size_t resting = meter.ResetPeak();
    EXPECT_EQ(request(handle_, text.c_str(), -1, 0), 0);
    return std::pair{meter.peak - resting, static_cast<std::size_t>(fs::file_size(out))};
  };
  const auto [short_peak, short_audio] = peak_for(200, NXAPI_TextToFile);
  const auto [long_peak, long_audio] = peak_for(1600, NXAPI_TextToFile);
  // Eight times the words must give over seven times the audio, so the long run really is longer.
  ASSERT_GT(long_audio, 7 * short_audio);
  // The text itself is held (a few copies of its 8000 bytes); the audio,
  // hundreds of bytes per byte of text, must not be.
  const std::size_t longer_text = Words(1600).size() - Words(200).size();
  // 8160 - 1020 = 7140 more text bytes, so the long peak may exceed the short one by less than
  // 142800 bytes.
  EXPECT_LT(long_peak, short_peak + 20 * longer_text);
  // The meter does see audio held in memory: the whole-request write holds
  // all of it.
  const auto [whole_peak, whole_audio] = peak_for(1600, NXAPI_Speak);
  EXPECT_EQ(whole_audio, long_audio);
  // Speak holds the whole request's audio, so its peak must exceed the streamed peak by more than
  // half the file, proof the meter would catch held audio.
  EXPECT_GT(whole_peak, long_peak + long_audio / 2);
  NXAPI_SetCallback4ExternalMemory(nullptr, nullptr, nullptr, nullptr);
  g_meter = nullptr;
}

TEST_F(TextToFile, RefusesWhatItCannotDoAndWritesNothing) {
  const fs::path out = scratch_.path() / "refused.pcm";
  struct Case {
    const char* what;
    short output;
    const char* text;
    int len;
    int type;
    int expected;
  };
  const Case cases[] = {
      {"empty text", NXAPI_OUTPUT_FILE, "", -1, 0, NXAPI_INVALID_PARAM_ERROR},
      {"null text", NXAPI_OUTPUT_FILE, nullptr, -1, 0, NXAPI_INVALID_PARAM_ERROR},
      {"length 0", NXAPI_OUTPUT_FILE, "text", 0, 0, NXAPI_INVALID_PARAM_ERROR},
      {"length below -1", NXAPI_OUTPUT_FILE, "text", -2, 0, NXAPI_INVALID_PARAM_ERROR},
      {"device output", NXAPI_OUTPUT_DEVICE, "text", -1, 0, NXAPI_INCORRECT_SET_ERROR},
      {"buffer output", NXAPI_OUTPUT_BUFFER, "text", -1, 0, NXAPI_INCORRECT_SET_ERROR},
      {"no output", NXAPI_OUTPUT_NONE, "text", -1, 0, NXAPI_INCORRECT_SET_ERROR},
      {"SSML without the parser", NXAPI_OUTPUT_FILE, "<speak>text</speak>", -1, NXAPI_TEXT_SSML,
       NXAPI_DLL_NXSSML_NOT_LINKING},
  };
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, out.string().c_str(), kRawFormat), 0);
  // No parser is linked in this fixture, which the SSML case depends on.
  ASSERT_FALSE(g_NXAPIDll.nxssml.bLinked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    // The output type is set straight on the handle to reach each refusal without its setter.
    handle_->OutputType = c.output;
    EXPECT_EQ(NXAPI_TextToFile(handle_, c.text, c.len, c.type), c.expected);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, c.expected);
    if (c.output == NXAPI_OUTPUT_DEVICE || c.output == NXAPI_OUTPUT_BUFFER) {
      // The device and buffer refusals must log no error message.
      EXPECT_TRUE(log_.Matching("", NXAPI_LOG_ERROR).empty()) << "refused without a message";
    }
    // No case may create the file.
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_EQ(NXAPI_TextToFile(nullptr, "text", -1, 0), NXAPI_INVALID_PARAM_ERROR);

  VOICE_INFO* unbound = NXAPI_CreateHandle();
  ASSERT_NE(unbound, nullptr);
  ASSERT_EQ(NXAPI_SetOutputFile(unbound, out.string().c_str(), kRawFormat), 0);
  // A handle with a file output but no voice is refused for its engine.
  EXPECT_EQ(NXAPI_TextToFile(unbound, "text", -1, 0), NXAPI_INVALID_ENGINE_ERROR);
  NXAPI_ReleaseHandle(unbound);
}

TEST_F(TextToFile, WithoutTheFileWriterItIsRefused) {
  // The handle is released before NXAPI_Exit, then the SDK restarts without the file writer.
  NXAPI_ReleaseHandle(handle_);
  NXAPI_Exit();
  fs::remove(work_.path() / LibraryFile("libnxsave"));
  ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
  ASSERT_FALSE(g_NXAPIDll.nxsave.bLinked);
  engine_ = AddTone("tone2", "");
  handle_ = NXAPI_CreateHandle();
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  handle_->OutputType = NXAPI_OUTPUT_FILE;  // the setter itself needs no module
  EXPECT_EQ(NXAPI_TextToFile(handle_, "text", -1, 0), NXAPI_DLL_NXSAVE_NOT_LINKING);
}

TEST_F(TextToFile, AFileThatCannotBeCreatedIsAnErrorNotASilentSuccess) {
  const fs::path folder = scratch_.path() / "gone";
  // The folder exists when the output is set and is removed before the request, so only creating
  // the file can fail.
  fs::create_directories(folder);
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, (folder / "out.pcm").string().c_str(), kRawFormat), 0);
  fs::remove_all(folder);
  // The failed create is the call's result and is logged once, and the request is closed.
  EXPECT_EQ(NXAPI_TextToFile(handle_, "Hello world.", -1, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(log_.Matching("Can't create (", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(handle_->pVoiceList, nullptr) << "the request is closed";
}

TEST_F(TextToFile, EngineFailureEndsTheRequestWithItsCodeAndClosesTheFile) {
  // The second frame of every text fails: the first is written.
  ENGINE_INFO* failing = AddTone("failing", "frame_result=-3\nframe_at=2\n");
  ASSERT_NE(failing, nullptr);
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, failing), 0);
  const fs::path wav = scratch_.path() / "partial.wav";
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, wav.string().c_str(), kWavFormat), 0);
  EXPECT_EQ(NXAPI_TextToFile(handle_, Words(40).c_str(), -1, 0), -183);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, -183);
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << "closed, so its header is complete: " << sf_strerror(nullptr);
  // 2205 frames: the first 100 ms frame, written before the failure.
  EXPECT_EQ(info.frames, kRate / 10) << "one frame";
  sf_close(file);
  // The handle takes the next request.
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  // Once rebound to the working voice, the same handle succeeds.
  EXPECT_EQ(NXAPI_TextToFile(handle_, "Hello world.", -1, 0), 0);
}

}  // namespace
}  // namespace lorvane::test

// Asynchronous requests on real synthesis threads with the tone voice:
// the events of a request, stopping it, the refusals of the request entry
// points, and handles used side by side.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPatienceMs = 20000;  // loose: sanitizer builds are slow
// Block size in bytes for buffer output. SetOutputBufferEx stores it, and async requests pass it
// explicitly.
constexpr int kBlock = 3200;

// What one handle's callback saw; the handle's user data points at it.
struct Recorder {
  // Guards the vectors: the callback writes them on the synthesis thread while the test reads
  // them. The events are signalled outside the lock.
  std::mutex mutex;
  std::vector<int> ids;
  std::vector<char> audio;
  std::vector<int> block_sizes;
  std::vector<platform::ThreadId> threads;
  // first_block is set on every buffer event; ready is set on AUDIO_EVENT_READY_PLAY, the last
  // event of a finished request.
  platform::Event first_block;
  platform::Event ready;

  // Each accessor returns a copy taken under the lock, so checks never race with the callback.
  std::vector<int> Ids() {
    std::lock_guard lock(mutex);
    return ids;
  }
  std::vector<char> Audio() {
    std::lock_guard lock(mutex);
    return audio;
  }
  std::vector<int> BlockSizes() {
    std::lock_guard lock(mutex);
    return block_sizes;
  }
  // Clear also resets the events, so a later Wait sees only the next request's signals.
  void Clear() {
    std::lock_guard lock(mutex);
    ids.clear();
    audio.clear();
    block_sizes.clear();
    threads.clear();
    first_block.Reset();
    ready.Reset();
  }
};

// The recorder comes from the handle's user data, so every handle records into its own Recorder.
// The thread of each event is kept for the single-thread check.
void Record(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
  auto* recorder = static_cast<Recorder*>(NXAPI_GetUserData(handle));
  {
    std::lock_guard lock(recorder->mutex);
    recorder->ids.push_back(id);
    recorder->threads.push_back(platform::CurrentThreadId());
    if (id == AUDIO_EVENT_AUDIO_BUFFER) {
      const char* bytes = static_cast<const char*>(param->pAudioBuffer);
      recorder->audio.insert(recorder->audio.end(), bytes, bytes + param->nBufferSize);
      recorder->block_sizes.push_back(param->nBufferSize);
    }
  }
  if (id == AUDIO_EVENT_AUDIO_BUFFER) recorder->first_block.Set();
  if (id == AUDIO_EVENT_READY_PLAY) recorder->ready.Set();
}

// Long enough that a stop arrives while the thread is still producing.
std::string LongText() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Speaking words on and on. ";
  return text;
}

class SynthThread : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    handle_ = NewHandle(&recorder_);
    ASSERT_NE(handle_, nullptr);
  }
  // Every handle made by NewHandle is released here, including those from SynchronousAudio and the
  // eight-handle test. A test that releases a handle itself must remove it from handles_.
  void TearDown() override {
    for (VOICE_INFO* handle : handles_) NXAPI_ReleaseHandle(handle);
  }

  // A handle on the tone voice with buffer output of kBlock-byte blocks.
  VOICE_INFO* NewHandle(Recorder* recorder) {
    // The handle joins handles_ before configuration, so a failed setup step still gets it
    // released at TearDown. Any failing setter makes NewHandle return null.
    VOICE_INFO* handle = NXAPI_CreateHandle();
    if (handle == nullptr) return nullptr;
    handles_.push_back(handle);
    if (NXAPI_SetEngineHandle(handle, engine_) != 0 || NXAPI_SetOutputBufferEx(handle, 0, kBlock) != 0 ||
        NXAPI_SetUserData(handle, recorder) != 0 || NXAPI_SetEvent(handle, Record, 0xFFFF) != 0) {
      return nullptr;
    }
    return handle;
  }

  // The whole request on this thread, as one block.
  std::vector<char> SynchronousAudio(const char* text) {
    Recorder recorder;
    VOICE_INFO* handle = NewHandle(&recorder);
    EXPECT_NE(handle, nullptr);
    if (handle == nullptr) return {};
    EXPECT_EQ(NXAPI_SetOutputBuffer(handle, 0), 0);
    EXPECT_EQ(NXAPI_Synthesize(handle, text, -1, 0, 0), 0);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle)->nErrorCode, 0);
    return recorder.Audio();
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  Recorder recorder_;
  std::vector<VOICE_INFO*> handles_;
};

// Buffer blocks, then the end of synthesis, then ready, all on one thread
// that is not the caller's.
void ExpectCompleteRequest(const std::vector<int>& ids) {
  // At least three ids are needed, since the first and the last two are checked as distinct
  // events.
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[ids.size() - 1], AUDIO_EVENT_READY_PLAY);
  EXPECT_EQ(ids[ids.size() - 2], AUDIO_EVENT_SYNTH_END);
  EXPECT_EQ(ids[0], AUDIO_EVENT_AUDIO_BUFFER);
  for (int id : ids) EXPECT_NE(id, AUDIO_EVENT_FAILURE);
}

// The async audio must equal the synchronous audio and span more than one block. Every event must
// arrive on one thread other than the test's.
TEST_F(SynthThread, AsyncBufferRequestDeliversItsBlocksThenEndsOnTheSynthesisThread) {
  const char* text = "Hello world. This is the tone voice.";
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, text, -1, 0, kBlock), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ExpectCompleteRequest(recorder_.Ids());
  {
    std::lock_guard lock(recorder_.mutex);
    for (platform::ThreadId thread : recorder_.threads) EXPECT_EQ(thread, recorder_.threads.front());
    EXPECT_NE(recorder_.threads.front(), platform::CurrentThreadId());
  }
  const std::vector<char> audio = recorder_.Audio();
  EXPECT_EQ(audio, SynchronousAudio(text));
  EXPECT_GT(audio.size(), static_cast<std::size_t>(kBlock));
  // The request has already ended; the stop still returns 0.
  EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
}

// After an async request, the handle refuses any further request, asynchronous or synchronous,
// until StopSynthesize is called, even once the first has delivered ready.
TEST_F(SynthThread, SecondAsyncRequestWithoutStopIsRefusedEvenAfterTheFirstEnded) {
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, "First request.", -1, 0, kBlock), 0);
  EXPECT_EQ(NXAPI_SynthesizeAsync(handle_, "Second request.", -1, 0, kBlock), NXAPI_NOT_SUPPORTED_ERROR);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(NXAPI_SynthesizeAsync(handle_, "Second request.", -1, 0, kBlock), NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, NXAPI_NOT_SUPPORTED_ERROR);
  // Nor may a synchronous request take the text from under the thread.
  EXPECT_EQ(NXAPI_Synthesize(handle_, "Second request.", -1, 0, 0), NXAPI_NOT_SUPPORTED_ERROR);
  ExpectCompleteRequest(recorder_.Ids());

  ASSERT_EQ(NXAPI_StopSynthesize(handle_), 0);
  recorder_.Clear();
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, "Second request.", -1, 0, kBlock), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ExpectCompleteRequest(recorder_.Ids());
}

TEST_F(SynthThread, StopEndsALongRequestAndTheHandleTakesTheNextOne) {
  const std::string text = LongText();
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, text.c_str(), -1, 0, kBlock), 0);
  // Waiting for the first block guarantees the thread is producing when the stops arrive.
  ASSERT_EQ(recorder_.first_block.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  // NXAPI_Stop is for device output only; the request runs on.
  EXPECT_EQ(NXAPI_Stop(handle_), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
  // The thread has been joined: its ready event has been delivered.
  EXPECT_EQ(recorder_.ready.Wait(0), platform::WaitResult::kSignalled);
  const std::vector<int> ids = recorder_.Ids();
  EXPECT_EQ(ids.back(), AUDIO_EVENT_READY_PLAY);
  for (int id : ids) EXPECT_NE(id, AUDIO_EVENT_FAILURE);
  // A whole request would be hundreds of times longer than this.
  EXPECT_LT(recorder_.Audio().size(), text.size() * 100);

  recorder_.Clear();
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, "The next request.", -1, 0, kBlock), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ExpectCompleteRequest(recorder_.Ids());
  // The stopped request leaves nothing behind that changes the next request's audio.
  EXPECT_EQ(recorder_.Audio(), SynchronousAudio("The next request."));
}

// With no request running, both stop calls succeed and no event is raised.
TEST_F(SynthThread, StopWithoutAThreadIsANoOp) {
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
  EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
  EXPECT_TRUE(recorder_.Ids().empty());
}

// Each case forces an output type, makes one call, and checks the return code, the last error and,
// where given, exactly one error-level log line.
TEST_F(SynthThread, EntryPointsRefuseWhatTheyCannotDo) {
  struct Case {
    const char* what;
    short output;
    int (*call)(VOICE_INFO*);
    int expected;
    const char* message;  // logged at error level, or null
  };
  const Case cases[] = {
      {"synchronous to the device", NXAPI_OUTPUT_DEVICE,
       [](VOICE_INFO* h) { return NXAPI_Synthesize(h, "text", -1, 0, 0); }, NXAPI_INCORRECT_SET_ERROR,
       "output type is not supported (0)"},
      {"synchronous buffer with a block size", NXAPI_OUTPUT_BUFFER,
       [](VOICE_INFO* h) { return NXAPI_Synthesize(h, "text", -1, 0, kBlock); }, NXAPI_INCORRECT_SET_ERROR,
       "output type is multi buffer !!!"},
      {"synchronous file with a block size", NXAPI_OUTPUT_FILE,
       [](VOICE_INFO* h) { return NXAPI_Synthesize(h, "text", -1, 0, 5); }, NXAPI_INCORRECT_SET_ERROR,
       "output size is not supported (5)"},
      {"asynchronous to a file", NXAPI_OUTPUT_FILE,
       [](VOICE_INFO* h) { return NXAPI_SynthesizeAsync(h, "text", -1, 0, 0); }, NXAPI_INCORRECT_SET_ERROR,
       "output type is file"},
      {"speaking without an output", NXAPI_OUTPUT_NONE,
       [](VOICE_INFO* h) { return NXAPI_Speak(h, "text", -1, 0); }, NXAPI_INCORRECT_SET_ERROR,
       "output type is not supported (-1)"},
      {"asynchronous to the device without the playback library", NXAPI_OUTPUT_DEVICE,
       [](VOICE_INFO* h) { return NXAPI_SynthesizeAsync(h, "text", -1, 0, -1); },
       NXAPI_DLL_NXPLAY_NOT_LINKING, nullptr},
      {"pause without the playback library", NXAPI_OUTPUT_DEVICE, NXAPI_Pause, NXAPI_DLL_NXPLAY_NOT_LINKING,
       nullptr},
      {"resume without the playback library", NXAPI_OUTPUT_DEVICE, NXAPI_Resume,
       NXAPI_DLL_NXPLAY_NOT_LINKING, nullptr},
      {"empty text", NXAPI_OUTPUT_BUFFER, [](VOICE_INFO* h) { return NXAPI_SynthesizeAsync(h, "", -1, 0, 0); },
       NXAPI_INVALID_PARAM_ERROR, "Invalid param text is null or empty"},
  };
  // The table's device cases expect NXAPI_DLL_NXPLAY_NOT_LINKING. This holds only while no
  // playback library is linked.
  ASSERT_FALSE(g_NXAPIDll.nxplay.bLinked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    // Writing OutputType directly reaches each output kind without configuring a real file or
    // device.
    handle_->OutputType = c.output;
    EXPECT_EQ(c.call(handle_), c.expected);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, c.expected);
    if (c.message != nullptr) {
      EXPECT_EQ(log_.Matching(c.message, NXAPI_LOG_ERROR).size(), 1u);
    }
    EXPECT_EQ(handle_->pThread, nullptr) << "a refused request leaves no thread behind";
  }
  EXPECT_TRUE(recorder_.Ids().empty());
  // Each stop, pause and resume entry point rejects a null handle with NXAPI_INVALID_PARAM_ERROR.
  for (auto call : {NXAPI_Stop, NXAPI_StopSynthesize, NXAPI_Pause, NXAPI_Resume}) {
    EXPECT_EQ(call(nullptr), NXAPI_INVALID_PARAM_ERROR);
  }
  EXPECT_EQ(NXAPI_Speak(nullptr, "text", -1, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_Synthesize(nullptr, "text", -1, 0, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SynthesizeAsync(nullptr, "text", -1, 0, 0), NXAPI_INVALID_PARAM_ERROR);
}

// Speak on buffer output takes the block size SetOutputBufferEx stored in nUserSize and runs on a
// thread, like SynthesizeAsync.
TEST_F(SynthThread, SpeakOnBufferOutputRunsAsynchronouslyInTheStoredBlockSize) {
  ASSERT_EQ(NXAPI_Speak(handle_, "Hello world.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ExpectCompleteRequest(recorder_.Ids());
  EXPECT_EQ(handle_->nUserSize, kBlock);
  EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
}

// A request's own block size (here one block for the whole text) is not
// the size SetOutputBufferEx stored for Speak.
TEST_F(SynthThread, SpeakAfterASynchronousRequestKeepsTheStoredBlockSize) {
  // Block size 0 asks for the whole text as one block. The following Speak must not inherit that
  // size.
  ASSERT_EQ(NXAPI_Synthesize(handle_, "Speaking words on and on.", -1, 0, 0), 0);
  recorder_.Clear();

  ASSERT_EQ(NXAPI_Speak(handle_, "Speaking words on and on.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ExpectCompleteRequest(recorder_.Ids());
  const std::vector<int> sizes = recorder_.BlockSizes();
  ASSERT_GE(sizes.size(), 2u) << "the whole request came as one block";
  // Only the last block may be shorter than kBlock.
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], kBlock) << "block " << i;
  EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
}

// Releasing the handle joins its thread, so ready is already signalled when the release returns.
TEST_F(SynthThread, ReleasingAHandleStopsItsRunningThread) {
  const std::string text = LongText();
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, text.c_str(), -1, 0, kBlock), 0);
  ASSERT_EQ(recorder_.first_block.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  NXAPI_ReleaseHandle(handle_);
  // handle_ is the first entry, made in SetUp. Removing it keeps TearDown from releasing it a
  // second time.
  handles_.erase(handles_.begin());
  EXPECT_EQ(recorder_.ready.Wait(0), platform::WaitResult::kSignalled);
  EXPECT_EQ(recorder_.Ids().back(), AUDIO_EVENT_READY_PLAY);
}

TEST_F(SynthThread, EightHandlesAtOnceEachProduceWhatOneAloneDoes) {
  const char* text = "Eight voices speak the same sentence at once.";
  const std::vector<char> alone = SynchronousAudio(text);
  ASSERT_FALSE(alone.empty());
  constexpr int kHandles = 8;
  // The recorders are held by unique_ptr so their addresses, stored as user data, stay fixed while
  // the vector grows.
  std::vector<std::unique_ptr<Recorder>> recorders;
  std::vector<VOICE_INFO*> handles;
  for (int i = 0; i < kHandles; ++i) {
    recorders.push_back(std::make_unique<Recorder>());
    handles.push_back(NewHandle(recorders.back().get()));
    ASSERT_NE(handles.back(), nullptr);
  }
  // All eight start before any is awaited, so their threads overlap.
  for (VOICE_INFO* handle : handles) ASSERT_EQ(NXAPI_SynthesizeAsync(handle, text, -1, 0, kBlock), 0);
  for (int i = 0; i < kHandles; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(recorders[i]->ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
    ExpectCompleteRequest(recorders[i]->Ids());
    EXPECT_EQ(recorders[i]->Audio(), alone);
    EXPECT_EQ(NXAPI_StopSynthesize(handles[i]), 0);
  }
}

// Misuse the handle rule forbids but that must not crash: two callers
// start requests on one handle at once, then both stop it at once.
TEST_F(SynthThread, RacingRequestsAndStopsOnOneHandleLeaveOneWinner) {
  // Twenty rounds give the races many chances to interleave.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    recorder_.Clear();
    std::atomic<int> started{0};
    std::atomic<int> refused{0};
    auto request = [&] {
      const int result = NXAPI_SynthesizeAsync(handle_, "Racing for the handle.", -1, 0, kBlock);
      if (result == 0) ++started;
      if (result == NXAPI_NOT_SUPPORTED_ERROR) ++refused;
    };
    std::thread first(request);
    std::thread second(request);
    first.join();
    second.join();
    // Exactly one of the two concurrent requests must start, and the other must be refused.
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(refused.load(), 1);

    std::atomic<int> stopped{0};
    auto stop = [&] {
      if (NXAPI_StopSynthesize(handle_) == 0) ++stopped;
    };
    std::thread stopper_a(stop);
    std::thread stopper_b(stop);
    stopper_a.join();
    stopper_b.join();
    // Both concurrent stops return 0, and the handle ends with no thread and a delivered ready
    // event.
    EXPECT_EQ(stopped.load(), 2);
    EXPECT_EQ(handle_->pThread, nullptr);
    EXPECT_EQ(recorder_.ready.Wait(0), platform::WaitResult::kSignalled);
  }
}

}  // namespace
}  // namespace lorvane::test

// Releasing a handle while its request runs: from the handle's own event
// callback the release is refused and the handle stays usable; from any
// other thread, even after NXAPI_Exit, the release waits for the synthesis
// thread to end before anything is freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "base/nxapi_error.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPatienceMs = 20000;  // loose: sanitizer builds are slow
constexpr int kBlock = 3200;
constexpr int kNoRelease = 1;  // no release tried yet

// The callback releases its own handle on the first event of `release_on`
// and keeps what the release left as the last error.
struct Releaser {
  int release_on = AUDIO_EVENT_AUDIO_BUFFER;
  std::mutex mutex;
  std::vector<int> ids;
  std::atomic<int> release_error{kNoRelease};
  platform::Event first_block;
  platform::Event ready;

  std::vector<int> Ids() {
    std::lock_guard lock(mutex);
    return ids;
  }
};

void ReleaseFromCallback(VOICE_INFO* handle, int id, EVENT_PARAM* /*param*/) {
  auto* releaser = static_cast<Releaser*>(NXAPI_GetUserData(handle));
  {
    std::lock_guard lock(releaser->mutex);
    releaser->ids.push_back(id);
  }
  if (id == releaser->release_on && releaser->release_error == kNoRelease) {
    nxapi_set_global_error(0);
    NXAPI_ReleaseHandle(handle);
    releaser->release_error = NXAPI_GetLastErrorInfo(nullptr)->nErrorCode;
  }
  if (id == AUDIO_EVENT_AUDIO_BUFFER) releaser->first_block.Set();
  if (id == AUDIO_EVENT_READY_PLAY) releaser->ready.Set();
}

class HandleRelease : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    handle_ = NXAPI_CreateHandle();
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, kBlock), 0);
    ASSERT_EQ(NXAPI_SetUserData(handle_, &releaser_), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle_, ReleaseFromCallback, 0xFFFF), 0);
  }
  void TearDown() override {
    if (handle_ != nullptr) NXAPI_ReleaseHandle(handle_);
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  Releaser releaser_;
};

TEST_F(HandleRelease, FromItsOwnCallbackIsRefusedAndTheRequestRunsToItsEnd) {
  struct Case {
    const char* what;
    int release_on;
    bool synchronous;
    int (*request)(VOICE_INFO*, const char*);
  };
  const Case cases[] = {
      {"asynchronous, first block", AUDIO_EVENT_AUDIO_BUFFER, false,
       [](VOICE_INFO* h, const char* t) { return NXAPI_SynthesizeAsync(h, t, -1, 0, kBlock); }},
      {"speak on buffer output, first block", AUDIO_EVENT_AUDIO_BUFFER, false,
       [](VOICE_INFO* h, const char* t) { return NXAPI_Speak(h, t, -1, 0); }},
      {"asynchronous, end of synthesis", AUDIO_EVENT_SYNTH_END, false,
       [](VOICE_INFO* h, const char* t) { return NXAPI_SynthesizeAsync(h, t, -1, 0, kBlock); }},
      {"synchronous, first block", AUDIO_EVENT_AUDIO_BUFFER, true,
       [](VOICE_INFO* h, const char* t) { return NXAPI_Synthesize(h, t, -1, 0, 0); }},
      {"synchronous, end of synthesis", AUDIO_EVENT_SYNTH_END, true,
       [](VOICE_INFO* h, const char* t) { return NXAPI_Synthesize(h, t, -1, 0, 0); }},
  };
  const char* text = "Hello world. This is the tone voice speaking a few sentences.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Releaser releaser;
    releaser.release_on = c.release_on;
    VOICE_INFO* handle = NXAPI_CreateHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(NXAPI_SetEngineHandle(handle, engine_), 0);
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle, 0, kBlock), 0);
    if (c.synchronous) {
      ASSERT_EQ(NXAPI_SetOutputBuffer(handle, 0), 0);
    }
    ASSERT_EQ(NXAPI_SetUserData(handle, &releaser), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle, ReleaseFromCallback, 0xFFFF), 0);

    ASSERT_EQ(c.request(handle, text), 0);
    if (!c.synchronous) {
      ASSERT_EQ(releaser.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
    }
    EXPECT_EQ(releaser.release_error, NXAPI_NOT_SUPPORTED_ERROR);
    EXPECT_EQ(log_.Matching("Invalid function call in event thread", NXAPI_LOG_ERROR).size(), 1u);
    log_.Clear();
    // The request was not cut short: it ended as a whole request ends.
    const std::vector<int> ids = releaser.Ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), c.synchronous ? AUDIO_EVENT_SYNTH_END : AUDIO_EVENT_READY_PLAY);
    for (int id : ids) EXPECT_NE(id, AUDIO_EVENT_FAILURE);
    // Still a live handle: it takes the next request, then goes for good.
    EXPECT_EQ(NXAPI_StopSynthesize(handle), 0);
    ASSERT_EQ(NXAPI_SetOutputBuffer(handle, 0), 0);
    EXPECT_EQ(NXAPI_Synthesize(handle, "Again.", -1, 0, 0), 0);
    EXPECT_EQ(releaser.Ids().back(), AUDIO_EVENT_SYNTH_END);
    NXAPI_ReleaseHandle(handle);
  }
}

TEST_F(HandleRelease, FromTheReadyEventOnTheEndedThreadFreesTheHandle) {
  releaser_.release_on = AUDIO_EVENT_READY_PLAY;
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, "Short.", -1, 0, kBlock), 0);
  ASSERT_EQ(releaser_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  // The thread's last act: nothing touches the handle after it.
  EXPECT_EQ(releaser_.release_error, 0);
  handle_ = nullptr;
}

// The thread has ended but is still attached (no stop yet) when the SDK
// is closed: the release still joins it and frees its record, which the
// leak check of the sanitized run holds it to.
TEST_F(HandleRelease, AfterExitStillJoinsTheThreadAndFreesItsRecord) {
  releaser_.release_on = 0;  // the callback never releases
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, "Short.", -1, 0, kBlock), 0);
  ASSERT_EQ(releaser_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  ASSERT_NE(handle_->pThread, nullptr);
  NXAPI_Exit();
  nxapi_set_global_error(0);
  NXAPI_ReleaseHandle(handle_);
  handle_ = nullptr;
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, 0);
  EXPECT_EQ(releaser_.Ids().back(), AUDIO_EVENT_READY_PLAY);
}

// NXAPI_Exit tears down the engine channels and the locks a running
// request uses, so it ends every running request first: when it returns,
// the request has ended and the handle can still be released.
TEST_F(HandleRelease, ExitWhileARequestSpeaksEndsTheRequestFirst) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Speaking words on and on. ";
  releaser_.release_on = 0;  // the callback never releases
  ASSERT_EQ(NXAPI_SynthesizeAsync(handle_, text.c_str(), -1, 0, kBlock), 0);
  ASSERT_EQ(releaser_.first_block.Wait(kPatienceMs), platform::WaitResult::kSignalled);

  NXAPI_Exit();
  EXPECT_EQ(releaser_.ready.Wait(0), platform::WaitResult::kSignalled) << "the request outlived NXAPI_Exit";
  NXAPI_ReleaseHandle(handle_);
  handle_ = nullptr;
  const std::vector<int> ids = releaser_.Ids();
  EXPECT_EQ(ids.back(), AUDIO_EVENT_READY_PLAY);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), AUDIO_EVENT_FAILURE), 0);
}

}  // namespace
}  // namespace lorvane::test

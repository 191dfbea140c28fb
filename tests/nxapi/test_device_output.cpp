// Speech on the sound device with the tone voice and the playback library,
// through the paced capture device ("wav:<path>"), which plays in real time
// and keeps what it played: the audio, the end of a request, pause and
// resume, stop, and the refusals.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "../support/tone_voice_fixture.h"
#include "../support/wav_files.h"
#include "base/nxapi_error.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "sdk_test_fixture.h"
#include "synth/nxapi_synth_thread.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPatienceMs = 60000;  // loose: sanitizer builds are slow
// 22050 Hz is both the format asked of the device and the rate the device is expected to play at,
// because the device plays at the bound engine's rate. Seconds() also assumes it, together with
// mono 16-bit samples.
constexpr int kRate = 22050;

// Gathers the events of one handle. Events arrive on the player or synthesis thread while the test
// thread reads them, so the parallel ids and times vectors are only touched under the mutex. The
// word counter and the two events can be read without it.
struct Recorder {
  std::mutex mutex;
  std::vector<int> ids;
  std::vector<Clock::time_point> times;
  std::atomic<int> words{0};
  platform::Event first_word;
  platform::Event ready;
  // The hook runs before the word count is bumped. So during the second word event it sees words
  // == 1, and during the first it sees 0.
  std::function<void(VOICE_INFO*, int)> on_event;  // runs on the event's thread

  // Returns a copy, so the caller can walk it while more events are still being appended.
  std::vector<int> Ids() {
    std::lock_guard lock(mutex);
    return ids;
  }
  // Gives the time of the first event with this id, or a default time_point if there is none. That
  // makes any elapsed time computed from it hugely negative, so a missing event fails the time
  // checks.
  Clock::time_point TimeOf(int id) {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == id) return times[i];
    }
    return {};
  }
};

// The user data is the Recorder that SetUp installed on the handle. The event is stored first,
// then the hook runs, then the counters and events are signalled. A thread woken by ready
// therefore already sees whatever the hook did.
void Record(VOICE_INFO* handle, int id, EVENT_PARAM*) {
  auto* recorder = static_cast<Recorder*>(NXAPI_GetUserData(handle));
  {
    std::lock_guard lock(recorder->mutex);
    recorder->ids.push_back(id);
    recorder->times.push_back(Clock::now());
  }
  if (recorder->on_event) recorder->on_event(handle, id);
  // first_word is set only on the first word and is never reset, so it marks the start of audible
  // progress.
  if (id == AUDIO_EVENT_WORD && ++recorder->words == 1) recorder->first_word.Set();
  if (id == AUDIO_EVENT_READY_PLAY) recorder->ready.Set();
}

// Assumes 2 bytes per mono sample at kRate, so 44100 bytes come to 1.0 second.
double Seconds(std::size_t bytes) { return static_cast<double>(bytes) / 2 / kRate; }

std::string Sentences(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "The tone voice speaks on the device. ";
  return text;
}

// Points the capture device at played.wav in scratch space. The test can then compare what the
// device received with the engine's own file output.
class DeviceOutput : public SdkTest {
 protected:
  // played_ is declared before device_env_, so it is already built when this initialiser reads it.
  // Reordering the members would hand the environment an empty path.
  DeviceOutput() : device_env_("LORVANE_AUDIO_DEVICE", ("wav:" + played_.string()).c_str()) {}

  // The device modules must be in place before init, and the playback library must be linked, or
  // speech cannot reach a device. The user data is set before events are turned on because Record
  // uses it without a check.
  void SetUp() override {
    InstallDeviceModules();
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(g_NXAPIDll.nxplay.bLinked);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
    ASSERT_EQ(NXAPI_SetOutputAudio(handle_, NXAPI_AUDIO_FORMAT{1, 16, kRate, -1}), 0);
    ASSERT_EQ(NXAPI_SetUserData(handle_, &recorder_), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle_, Record, 0xFFFF), 0);
  }
  void TearDown() override {
    if (handle_ != nullptr) NXAPI_ReleaseHandle(handle_);
  }

  fs::path played_ = scratch_.path() / "played.wav";
  ScopedEnv device_env_;
  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  Recorder recorder_;
};

// The last sentence has 10 words (Hello, world, This, is, the, tone, voice, on, the, device),
// which is where the word bound below comes from.
TEST_F(DeviceOutput, PlaysExactlyTheFileAudioAndIsReadyOnlyAfterTheLastBlockHasPlayed) {
  const std::string text = "Hello world. This is the tone voice on the device.";
  const auto started = Clock::now();
  ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  // The reference audio is what the engine produces for the same text when writing to a file.
  const std::vector<char> expected = TextToFilePcm(engine_, text);
  ASSERT_GT(expected.size(), 0u);
  // A paced device cannot finish before the audio has had its time.
  const std::chrono::duration<double> elapsed = recorder_.TimeOf(AUDIO_EVENT_READY_PLAY) - started;
  // Allows 5% slack, so 88200 bytes (2.0 s) require READY_PLAY at least 1.9 s after the request
  // started.
  EXPECT_GE(elapsed.count(), Seconds(expected.size()) * 0.95);
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
  EXPECT_EQ(WavBytes(played_), expected);

  const std::vector<int> ids = recorder_.Ids();
  // Needs at least PLAY_START, a word, PLAY_END and READY_PLAY, so that the front, second-to-last
  // and last positions are meaningful.
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids.front(), AUDIO_EVENT_PLAY_START);
  EXPECT_EQ(ids[ids.size() - 2], AUDIO_EVENT_PLAY_END);
  EXPECT_EQ(ids.back(), AUDIO_EVENT_READY_PLAY);
  for (int id : ids) {
    EXPECT_NE(id, AUDIO_EVENT_FAILURE);
    EXPECT_NE(id, AUDIO_EVENT_SYNTH_END) << "device requests end with the device";
  }
  EXPECT_GE(recorder_.words.load(), 10) << "every word is reported";
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);
}

TEST_F(DeviceOutput, PauseHoldsTheDeviceAndResumeContinuesWhereItStopped) {
  const std::string text = Sentences(3);
  ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
  ASSERT_EQ(recorder_.first_word.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  const auto paused_at = Clock::now();
  ASSERT_EQ(NXAPI_Pause(handle_), 0);
  // Blocks already handed to the device may still report words, so the count is taken only after
  // they have drained.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // blocks already playing finish
  const int words_paused = recorder_.words.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(recorder_.words.load(), words_paused) << "a paused device reports no progress";
  // A zero wait only polls: ready must not have fired while the device was held.
  EXPECT_EQ(recorder_.ready.Wait(0), platform::WaitResult::kTimeout);
  ASSERT_EQ(NXAPI_Resume(handle_), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(NXAPI_Stop(handle_), 0);

  // Nothing lost, nothing played twice; the pause added its time.
  const std::vector<char> expected = TextToFilePcm(engine_, text);
  EXPECT_EQ(WavBytes(played_), expected);
  const std::chrono::duration<double> after_pause = recorder_.TimeOf(AUDIO_EVENT_READY_PLAY) - paused_at;
  // 0.15 s plus 0.6 s of sleeping lie between the pause and the resume, so READY_PLAY cannot come
  // sooner than 0.75 s after the pause.
  EXPECT_GE(after_pause.count(), 0.75);
  EXPECT_GT(recorder_.words.load(), words_paused);
}

TEST_F(DeviceOutput, StopSilencesAtOnceAndEndsWithReady) {
  // Twenty sentences are long enough that about 300 ms of playing stays far below a quarter of the
  // audio.
  const std::string text = Sentences(20);
  ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
  ASSERT_EQ(recorder_.first_word.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(NXAPI_Stop(handle_), 0);
  EXPECT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(recorder_.Ids().back(), AUDIO_EVENT_READY_PLAY);
  // A stopped request leaves no synthesis thread on the handle, which is what lets the next Speak
  // start.
  EXPECT_EQ(handle_->pThread, nullptr);

  // What played is the start of the speech, far short of all of it.
  const std::vector<char> played = WavBytes(played_);
  const std::vector<char> expected = TextToFilePcm(engine_, text);
  ASSERT_GT(played.size(), 0u);
  EXPECT_LT(played.size(), expected.size() / 4);
  // What played must be an exact prefix of the file audio, not just a shorter buffer.
  EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));

  // The handle takes the next request.
  const int words_before = recorder_.words.load();
  // ready is still signalled from the stopped request, so it is cleared before waiting on the new
  // one.
  recorder_.ready.Reset();
  ASSERT_EQ(NXAPI_Speak(handle_, "Again.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_GT(recorder_.words.load(), words_before);
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
}

TEST_F(DeviceOutput, StopFromTheEventThreadIsRefusedWhilePauseAndResumeWork) {
  std::atomic<int> stop_result{1};
  std::atomic<int> pause_result{1};
  // Acts once, on the second word event, because words is still 1 while the hook runs for that
  // event. Stop is refused there. Pause and Resume are OR-ed, so the result is 0 only if both
  // returned 0.
  recorder_.on_event = [&](VOICE_INFO* handle, int id) {
    if (id != AUDIO_EVENT_WORD || recorder_.words.load() != 1) return;
    stop_result = NXAPI_Stop(handle);
    pause_result = NXAPI_Pause(handle) | NXAPI_Resume(handle);
  };
  ASSERT_EQ(NXAPI_Speak(handle_, "Hello world. Stop me if you can.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(stop_result.load(), NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(log_.Matching("Invalid function call in event thread", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(pause_result.load(), 0);
  // The hook holds references to this test's locals, so it is cleared before the test ends and
  // before Stop.
  recorder_.on_event = nullptr;
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
  // The refused stop did not cut the speech: the whole sentence played.
  EXPECT_EQ(WavBytes(played_), TextToFilePcm(engine_, "Hello world. Stop me if you can."));
}

TEST_F(DeviceOutput, ReleaseFromTheEventThreadIsRefusedAndTheSpeechPlaysOn) {
  std::atomic<int> release_error{1};
  recorder_.on_event = [&](VOICE_INFO* handle, int id) {
    if (id != AUDIO_EVENT_WORD || recorder_.words.load() != 1) return;
    // The global error is cleared first, so the code read afterwards can only come from the
    // release call.
    nxapi_set_global_error(0);
    NXAPI_ReleaseHandle(handle);
    release_error = NXAPI_GetLastErrorInfo(nullptr)->nErrorCode;
  };
  ASSERT_EQ(NXAPI_Speak(handle_, "Hello world. Release me if you can.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(release_error.load(), NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(log_.Matching("Invalid function call in event thread", NXAPI_LOG_ERROR).size(), 1u);
  recorder_.on_event = nullptr;
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
  EXPECT_EQ(WavBytes(played_), TextToFilePcm(engine_, "Hello world. Release me if you can."));
}

TEST_F(DeviceOutput, AWordRingThatWrapsStillPlaysEverySample) {
  // More words than the engine's word table holds (1000), on the unpaced
  // capture device.
  ScopedEnv fast("LORVANE_AUDIO_DEVICE", ("wav:" + played_.string() + ",fast").c_str());
  std::string text;
  // Every twentieth word ends a sentence, giving 65 short sentences and 1300 word events.
  for (int i = 0; i < 1300; ++i) text += i % 20 == 19 ? "a. " : "a ";
  ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
  EXPECT_EQ(WavBytes(played_), TextToFilePcm(engine_, text));
  EXPECT_GE(recorder_.words.load(), 1300);
}

// Counts the engine channels marked in use in the process-wide table.
int OpenChannels() {
  int open = 0;
  for (const NX_CHANNEL& channel : g_Process.Channels) open += channel.bInUse != 0 ? 1 : 0;
  return open;
}

// With no events asked for, the player writes blocks as they come; on an
// unpaced device it runs dry between two blocks and ends playback while
// synthesis still goes on. The request is closed all the same: its engine
// channel goes back, and the next request starts from its own text.
TEST_F(DeviceOutput, PlaybackEndingBeforeSynthesisStillClosesTheRequest) {
  ScopedEnv fast("LORVANE_AUDIO_DEVICE", "null,fast");
  // A mask of 0 asks for no events, so no READY_PLAY can be waited on. The test waits on the
  // thread's done event instead, and the recorder must stay empty.
  ASSERT_EQ(NXAPI_SetEvent(handle_, Record, 0), 0);
  const std::string text = Sentences(40);
  // Three rounds show that each closed request frees its channel and buffer, so the next one can
  // start.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, 0), 0);
    ASSERT_NE(handle_->pThread, nullptr);
    ASSERT_EQ(handle_->pThread->hDoneEvent.Wait(kPatienceMs), platform::WaitResult::kSignalled);
    handle_->pThread->hDoneEvent.Set();  // auto-reset: the stop below waits for it too
    EXPECT_EQ(OpenChannels(), 0);
    EXPECT_EQ(handle_->pBufferInfo, nullptr);
    EXPECT_EQ(NXAPI_Stop(handle_), 0);
  }
  EXPECT_TRUE(recorder_.Ids().empty());
}

TEST_F(DeviceOutput, ADeviceThatCannotOpenEndsTheRequestWithAFailure) {
  // An ALSA device name that does not exist makes the device open fail inside the request, not in
  // Speak.
  ScopedEnv missing("LORVANE_AUDIO_DEVICE", "alsa:lorvane_no_such_device");
  ASSERT_EQ(NXAPI_Speak(handle_, "Hello world.", -1, 0), 0);
  ASSERT_EQ(recorder_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
  const std::vector<int> ids = recorder_.Ids();
  // The failure is reported and the request is still closed, with exactly these two events in this
  // order.
  EXPECT_EQ(ids, (std::vector<int>{AUDIO_EVENT_FAILURE, AUDIO_EVENT_READY_PLAY}));
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, NXPLAY_AUDIO_OPEN_ERROR);
  EXPECT_EQ(NXAPI_Stop(handle_), 0);
}

TEST_F(DeviceOutput, SetOutputAudioChecksTheFormatAndDropsAnOutputRate) {
  EXPECT_EQ(NXAPI_SetOutputAudio(nullptr, NXAPI_AUDIO_FORMAT{1, 16, kRate, -1}), NXAPI_INVALID_PARAM_ERROR);
  // The three formats are refused for stereo, 8-bit samples and a zero rate.
  for (const NXAPI_AUDIO_FORMAT bad : {NXAPI_AUDIO_FORMAT{2, 16, kRate, -1}, NXAPI_AUDIO_FORMAT{1, 8, kRate, -1},
                                       NXAPI_AUDIO_FORMAT{1, 16, 0, -1}}) {
    // The output type is forced to buffer first, so a refusal that changed it would show.
    handle_->OutputType = NXAPI_OUTPUT_BUFFER;
    EXPECT_EQ(NXAPI_SetOutputAudio(handle_, bad), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_BUFFER) << "a refused format changes nothing";
  }
  // An output rate set earlier is dropped once device output is chosen. The requested 16000 Hz is
  // ignored in favour of kRate, while the device index 3 is kept.
  ASSERT_EQ(NXAPI_SetOutputSampling(handle_, 8000), 0);
  log_.Clear();
  EXPECT_EQ(NXAPI_SetOutputAudio(handle_, NXAPI_AUDIO_FORMAT{1, 16, 16000, 3}), 0);
  EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_DEVICE);
  EXPECT_EQ(handle_->nOutputSampling, -1);
  EXPECT_EQ(log_.Matching("not support resampling(8000)", NXAPI_LOG_WARN).size(), 1u);
  // The device plays at the bound engine's rate.
  EXPECT_EQ(handle_->audio.audiofmt.nSampling, kRate);
  EXPECT_EQ(handle_->audio.audiofmt.nDevice, 3);
}

}  // namespace
}  // namespace lorvane::test

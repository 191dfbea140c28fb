// A host that uses the SDK from four threads at once, as a screen reader
// does: two threads speak (one on the sound device, one into buffers) while
// a third changes the handles' attributes and a fourth reads last errors and
// asks the engine about itself. Every event callback reads the handle's last
// error, as the plug-in does on the player thread.
//
// In the plain and sanitized builds this checks that every request ends
// once and that the attributes come out as last set; its real reader is the
// ThreadSanitizer run (`./lorvane.sh tsan`), which fails on any data race
// between these threads.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/tone_voice_fixture.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPatienceMs = 60000;  // loose: ThreadSanitizer builds are slow
constexpr int kRequestsPerSpeaker = 12;
constexpr int kBlock = 1600;
constexpr int kRate = 22050;

// What one speaking handle's events showed.
struct Speaker {
  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::atomic<int> torn_messages{0};
  platform::Event request_ended;
};

// Runs on the synthesis or player thread for every event.
void OnEvent(VOICE_INFO* handle, int id, EVENT_PARAM* /*param*/) {
  auto* speaker = static_cast<Speaker*>(NXAPI_GetUserData(handle));
  const ERROR_INFO* error = NXAPI_GetLastErrorInfo(handle);
  if (error == nullptr || std::memchr(error->szErrorMessage, '\0', sizeof error->szErrorMessage) == nullptr) {
    ++speaker->torn_messages;
  }
  if (id == AUDIO_EVENT_FAILURE) ++speaker->failures;
  if (id == AUDIO_EVENT_READY_PLAY) {
    ++speaker->ready;
    speaker->request_ended.Set();
  }
}

std::string Sentences(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Speech goes on while the host changes the voice. ";
  return text;
}

// The attributes the changer sets, each with values inside the tone
// engine's ranges.
struct AttributeValues {
  int attribute;
  std::array<int, 3> values;
};
constexpr AttributeValues kChanges[] = {
    {NXAPI_ATTR_PITCH, {80, 100, 120}},   {NXAPI_ATTR_SPEED, {90, 100, 110}},
    {NXAPI_ATTR_VOLUME, {80, 100, 120}},  {NXAPI_ATTR_PAUSE, {0, 100, 200}},
    {NXAPI_ATTR_START_PAUSE, {0, 10, 20}}, {NXAPI_ATTR_END_PAUSE, {0, 50, 200}},
    {NXAPI_ATTR_SEGMENT_PAUSE, {0, 10, 30}},
};

class ConcurrentHost : public SdkTest {
 protected:
  ConcurrentHost() : device_env_("LORVANE_AUDIO_DEVICE", "null,fast") {}

  void SetUp() override {
    InstallDeviceModules();
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(g_NXAPIDll.nxplay.bLinked);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    for (VOICE_INFO*& handle : handles_) ASSERT_TRUE(NewToneHandle(engine_, &handle));
    ASSERT_EQ(NXAPI_SetOutputAudio(handles_[0], NXAPI_AUDIO_FORMAT{1, 16, kRate, -1}), 0);
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handles_[1], 0, kBlock), 0);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      ASSERT_EQ(NXAPI_SetUserData(handles_[i], &speakers_[i]), 0);
      ASSERT_EQ(NXAPI_SetEvent(handles_[i], OnEvent, 0xFFFF), 0);
    }
  }
  void TearDown() override {
    for (VOICE_INFO* handle : handles_) {
      if (handle != nullptr) NXAPI_ReleaseHandle(handle);
    }
  }

  // Speaks kRequestsPerSpeaker requests on handle `index`, each to its end
  // (every third one stopped early instead), then says it is done.
  void Speak(std::size_t index, int (*request)(VOICE_INFO*, const std::string&), int (*stop)(VOICE_INFO*)) {
    VOICE_INFO* handle = handles_[index];
    Speaker& speaker = speakers_[index];
    const std::string text = Sentences(3);
    for (int i = 0; i < kRequestsPerSpeaker; ++i) {
      speaker.request_ended.Reset();
      if (request(handle, text) != 0) {
        ++request_errors_;
        continue;
      }
      if (i % 3 == 2) {
        if (stop(handle) != 0) ++request_errors_;
      } else if (speaker.request_ended.Wait(kPatienceMs) != platform::WaitResult::kSignalled) {
        ++request_errors_;
      }
      if (stop(handle) != 0) ++request_errors_;
    }
    ++speakers_done_;
  }

  // Sets every attribute of both handles over and over until the speakers
  // are done, and keeps the last value set of each.
  void ChangeAttributes() {
    std::mt19937 random(7);
    while (speakers_done_.load() < 2) {
      for (const AttributeValues& change : kChanges) {
        const int value = change.values[random() % change.values.size()];
        for (VOICE_INFO* handle : handles_) {
          if (NXAPI_SetAttr(handle, change.attribute, value) != 0) ++attribute_errors_;
        }
        std::lock_guard lock(last_set_mutex_);
        last_set_[change.attribute] = value;
      }
    }
  }

  // Reads the last errors, provokes new ones and asks the engine about
  // itself until the speakers are done.
  void AskAndFail() {
    while (speakers_done_.load() < 2) {
      for (VOICE_INFO* handle : handles_) {
        int value = 0;
        NXAPI_SetAttr(handle, NXAPI_ATTR_PITCH, 100000);  // refused: a new last error
        NXAPI_GetAttr(handle, NXAPI_ATTR_SPEED, &value);
        const ERROR_INFO* error = NXAPI_GetLastErrorInfo(handle);
        if (std::memchr(error->szErrorMessage, '\0', sizeof error->szErrorMessage) == nullptr) ++torn_messages_;
      }
      const ERROR_INFO* global = NXAPI_GetLastErrorInfo(nullptr);
      if (std::memchr(global->szErrorMessage, '\0', sizeof global->szErrorMessage) == nullptr) ++torn_messages_;
      int value = 0;
      NXAPI_GetEngineAttr(engine_, NXAPI_ATTR_PITCH, &value);
      char speaker[64] = {};
      char type[16] = {};
      NXAPI_GetEngineInfoField(engine_, speaker, type);
      if (std::string(speaker) != "tone") ++query_errors_;
      if (NXAPI_GetEngine("tone", "f22") != engine_) ++query_errors_;
    }
  }

  ScopedEnv device_env_;
  ENGINE_INFO* engine_ = nullptr;
  std::array<VOICE_INFO*, 2> handles_{};
  std::array<Speaker, 2> speakers_;
  std::atomic<int> speakers_done_{0};
  std::atomic<int> request_errors_{0};
  std::atomic<int> attribute_errors_{0};
  std::atomic<int> query_errors_{0};
  std::atomic<int> torn_messages_{0};
  std::mutex last_set_mutex_;
  std::array<int, NXAPI_ATTR_CONFIG_SLOT + 1> last_set_{};
};

TEST_F(ConcurrentHost, SpeechEndsAndAttributesHoldWhileFourThreadsCallTheSdk) {
  std::vector<std::thread> host;
  host.emplace_back([this] {
    Speak(0, [](VOICE_INFO* h, const std::string& t) { return NXAPI_Speak(h, t.c_str(), -1, 0); }, NXAPI_Stop);
  });
  host.emplace_back([this] {
    Speak(
        1, [](VOICE_INFO* h, const std::string& t) { return NXAPI_SynthesizeAsync(h, t.c_str(), -1, 0, kBlock); },
        NXAPI_StopSynthesize);
  });
  host.emplace_back([this] { ChangeAttributes(); });
  host.emplace_back([this] { AskAndFail(); });
  for (std::thread& thread : host) thread.join();

  EXPECT_EQ(request_errors_.load(), 0);
  EXPECT_EQ(attribute_errors_.load(), 0);
  EXPECT_EQ(query_errors_.load(), 0);
  EXPECT_EQ(torn_messages_.load(), 0);
  for (const Speaker& speaker : speakers_) {
    // Every request ends once, stopped or not.
    EXPECT_EQ(speaker.ready.load(), kRequestsPerSpeaker);
    EXPECT_EQ(speaker.failures.load(), 0);
    EXPECT_EQ(speaker.torn_messages.load(), 0);
  }
  for (const AttributeValues& change : kChanges) {
    for (VOICE_INFO* handle : handles_) {
      int value = -1;
      ASSERT_EQ(NXAPI_GetAttr(handle, change.attribute, &value), 0);
      EXPECT_EQ(value, last_set_[change.attribute]) << "attribute " << change.attribute;
    }
  }
}

}  // namespace
}  // namespace lorvane::test

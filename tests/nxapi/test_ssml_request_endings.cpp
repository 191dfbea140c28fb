// SSML requests whose items are not all text: a background prompt or an
// audio file as the last item, or a background prompt before the text. For
// file, buffer and device output the request still ends with all of its
// audio, its last words and marks, and the same audio NXAPI_TextToFile
// writes for the same SSML.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "../support/tone_voice_fixture.h"
#include "../support/wav_files.h"
#include "heard_event.h"
#include "lorvane_test_paths.h"
#include "platform/event.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Speaks three SSML layouts through file, buffer and device output and compares the audio with
// what TextToFilePcm produces for the same text. Each layout holds "Hello world", two marks and
// one prompt or audio clip. The fixture's constructor sets the device target to a wav: path, so
// played audio can be read back from played.wav. Listen, found through the handle's user data,
// collects buffer audio and every other event under a mutex and signals ready on
// AUDIO_EVENT_READY_PLAY. The buffer and device tests wait for that signal before stopping the
// request and checking the last two events.
constexpr int kSsmlUtf8 = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr int kRate = 22050;
constexpr std::uint32_t kPatienceMs = 60000;  // loose: sanitizer builds are slow

// Events arrive on the synthesis or playback thread.
struct Listener {
  std::mutex mutex;
  std::vector<Heard> events;
  std::vector<char> audio;
  platform::Event ready;

  // Returns a copy of the matching events, taken under the lock because the callback may still be
  // adding to them.
  std::vector<Heard> Of(int id) {
    std::lock_guard lock(mutex);
    std::vector<Heard> found;
    for (const Heard& heard : events) {
      if (heard.id == id) found.push_back(heard);
    }
    return found;
  }
  std::vector<int> Ids() {
    std::lock_guard lock(mutex);
    std::vector<int> ids;
    for (const Heard& heard : events) ids.push_back(heard.id);
    return ids;
  }
};

void Listen(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
  // The user data is the fixture's Listener, set in SetUp before the callback is registered.
  auto* listener = static_cast<Listener*>(NXAPI_GetUserData(handle));
  {
    std::lock_guard lock(listener->mutex);
    // Audio buffers are appended as raw bytes and never stored as events, so Ids() never contains
    // AUDIO_EVENT_AUDIO_BUFFER.
    if (id == AUDIO_EVENT_AUDIO_BUFFER) {
      const char* bytes = static_cast<const char*>(param->pAudioBuffer);
      listener->audio.insert(listener->audio.end(), bytes, bytes + param->nBufferSize);
    } else {
      listener->events.push_back(HeardOf(id, *param));
    }
  }
  // The signal comes only after the event has been stored, so a thread that wakes on it finds
  // READY_PLAY in events.
  if (id == AUDIO_EVENT_READY_PLAY) listener->ready.Set();
}

struct Layout {
  const char* name;
  std::string (*body)(const std::string& clip);
};

// Each layout puts the clip after these words or before them, so the two marks and two words stay
// the same in all three.
const std::string kWords = "Hello <mark name=\"m1\"/>world<mark name=\"m2\"/>";

const Layout kLayouts[] = {
    {"ends in a background prompt",
     [](const std::string& clip) { return kWords + "<prompt src=\"" + clip + "\" type=\"background\"/>"; }},
    {"ends in an audio file", [](const std::string& clip) { return kWords + "<audio src=\"" + clip + "\"/>"; }},
    {"starts with a background prompt",
     [](const std::string& clip) { return "<prompt src=\"" + clip + "\" type=\"background\"/>" + kWords; }},
};

class SsmlRequestEndings : public SdkTest {
 protected:
  // device_env_ reads played_, which is declared before it and so is already built; the variable
  // is set before SetUp initializes the SDK.
  SsmlRequestEndings() : device_env_("LORVANE_AUDIO_DEVICE", ("wav:" + played_.string()).c_str()) {}

  void SetUp() override {
    InstallDeviceModules();
    fs::copy_file(LORVANE_NXSSML_LIB, work_.path() / fs::path(LORVANE_NXSSML_LIB).filename());
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    // Both the SSML parser and the playback module must be linked after Init, or the SSML requests
    // and device output in these tests cannot run.
    ASSERT_TRUE(g_NXAPIDll.nxssml.bLinked);
    ASSERT_TRUE(g_NXAPIDll.nxplay.bLinked);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
    ASSERT_EQ(NXAPI_SetOutputAudio(handle_, NXAPI_AUDIO_FORMAT{1, 16, kRate, -1}), 0);
    ASSERT_EQ(NXAPI_SetUserData(handle_, &listener_), 0);
    ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
    // A 2000-sample clip at the handle's rate is written once; every layout refers to it by path.
    WriteWav(clip_, std::vector<int16_t>(2000, 1234), kRate);
  }
  void TearDown() override {
    if (handle_ != nullptr) NXAPI_ReleaseHandle(handle_);
  }

  static std::string Ssml(const Layout& layout, const std::string& clip) {
    return "<speak>" + layout.body(clip) + "</speak>";
  }

  // The words heard, as the caller's text spells them.
  std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (const Heard& word : listener_.Of(AUDIO_EVENT_WORD)) {
      // Word start and end are offsets into the caller's SSML text and must stay inside it; empty
      // spans are skipped rather than counted as words.
      EXPECT_TRUE(0 <= word.start && word.start <= word.end && word.end <= static_cast<int>(text.size()));
      if (word.end > word.start) words.push_back(text.substr(word.start, word.end - word.start));
    }
    return words;
  }

  std::vector<std::string> MarkNames() {
    std::vector<std::string> names;
    for (const Heard& mark : listener_.Of(AUDIO_EVENT_TTS_MARK)) names.push_back(mark.name);
    return names;
  }

  fs::path played_ = scratch_.path() / "played.wav";
  fs::path clip_ = scratch_.path() / "clip.wav";
  ScopedEnv device_env_;
  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  Listener listener_;
};

TEST_F(SsmlRequestEndings, FileOutputWritesWhatTextToFileWrites) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string text = Ssml(layout, clip_.string());
    const fs::path out = scratch_.path() / "spoken.pcm";
    // The file is removed first so the exists check proves this layout's request wrote it.
    fs::remove(out);
    ASSERT_EQ(NXAPI_SetOutputFile(handle_, out.string().c_str(), 0), 0);
    EXPECT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, kSsmlUtf8), 0);
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);
    ASSERT_TRUE(fs::exists(out)) << "a request that succeeds writes its file";
    const std::vector<char> reference = TextToFilePcm(engine_, text, kSsmlUtf8);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(ReadBytes(out), reference);
  }
}

TEST_F(SsmlRequestEndings, BufferOutputDeliversAllAudioTheLastWordsAndMarksThenEnds) {
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string text = Ssml(layout, clip_.string());
    const std::vector<char> reference = TextToFilePcm(engine_, text, kSsmlUtf8);
    ASSERT_FALSE(reference.empty());
    // Resetting the signal and clearing the collected events and audio keeps the previous layout's
    // request from counting.
    listener_.ready.Reset();
    {
      std::lock_guard lock(listener_.mutex);
      listener_.events.clear();
      listener_.audio.clear();
    }
    ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, kSsmlUtf8), 0);
    ASSERT_EQ(listener_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled);
    EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
    EXPECT_EQ(listener_.audio, reference);
    EXPECT_EQ(Words(text), (std::vector<std::string>{"Hello", "world"}));
    EXPECT_EQ(MarkNames(), (std::vector<std::string>{"m1", "m2"}));
    const std::vector<int> ids = listener_.Ids();
    ASSERT_GE(ids.size(), 2u);
    // The request must end with SYNTH_END followed by READY_PLAY as the very last event.
    EXPECT_EQ(ids[ids.size() - 2], AUDIO_EVENT_SYNTH_END);
    EXPECT_EQ(ids.back(), AUDIO_EVENT_READY_PLAY);
    EXPECT_TRUE(listener_.Of(AUDIO_EVENT_FAILURE).empty());
  }
}

TEST_F(SsmlRequestEndings, DeviceOutputPlaysAllAudioAndEnds) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string text = Ssml(layout, clip_.string());
    listener_.ready.Reset();
    {
      std::lock_guard lock(listener_.mutex);
      listener_.events.clear();
    }
    ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, kSsmlUtf8), 0);
    ASSERT_EQ(listener_.ready.Wait(kPatienceMs), platform::WaitResult::kSignalled) << "the request ends";
    // Device output is stopped with NXAPI_Stop, while the buffer test uses NXAPI_StopSynthesize.
    EXPECT_EQ(NXAPI_Stop(handle_), 0);
    const std::vector<int> ids = listener_.Ids();
    ASSERT_GE(ids.size(), 2u);
    // For device output PLAY_END is the event just before READY_PLAY.
    EXPECT_EQ(ids[ids.size() - 2], AUDIO_EVENT_PLAY_END);
    EXPECT_EQ(ids.back(), AUDIO_EVENT_READY_PLAY);
    EXPECT_TRUE(listener_.Of(AUDIO_EVENT_FAILURE).empty());
    EXPECT_EQ(Words(text), (std::vector<std::string>{"Hello", "world"}));
    EXPECT_EQ(MarkNames(), (std::vector<std::string>{"m1", "m2"}));
    // The audio the device wrote to played.wav must equal the PCM TextToFilePcm writes for the
    // same SSML.
    EXPECT_EQ(WavBytes(played_), TextToFilePcm(engine_, text, kSsmlUtf8));
  }
}

}  // namespace
}  // namespace lorvane::test

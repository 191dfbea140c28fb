// The espeak voice through the SDK with buffer output: the engine bound
// from its staged data root, a request pulled on this thread, and what a
// caller sees of it: audio, words and marks in the caller's own text, the
// information the SDK reads, and the by-name calls into the engine.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "espeak_engine.h"
#include "library_files.h"
#include "lorvane_test_paths.h"
#include "request/nxapi_request.h"
#include "sdk_test_fixture.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// What the handle's events told.
struct Heard {
  // Audio from every buffer event, appended in the order the events arrive.
  std::vector<int16_t> audio;
  std::vector<std::string> order;  // "w:<word>" and "m:<mark>" as they came
  std::string text;
};

// Receives the three kinds of event that SetUp subscribes to. The handle's user data points at the
// fixture's heard_.
void OnEvent(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
  auto* heard = static_cast<Heard*>(NXAPI_GetUserData(handle));
  if (id == AUDIO_EVENT_AUDIO_BUFFER && param->pAudioBuffer != nullptr) {
    const auto* samples = static_cast<const int16_t*>(param->pAudioBuffer);
    // nBufferSize counts bytes, so halving it gives 16-bit samples.
    heard->audio.insert(heard->audio.end(), samples, samples + param->nBufferSize / 2);
  } else if (id == AUDIO_EVENT_WORD) {
    const int begin = param->nTextStartOffset;
    const int end = param->nTextEndOffset;
    // Only offsets that fall inside the caller's text are recorded, which keeps substr from
    // throwing.
    if (begin >= 0 && end > begin && end <= static_cast<int>(heard->text.size())) {
      heard->order.push_back("w:" + heard->text.substr(begin, end - begin));
    }
  } else if (id == AUDIO_EVENT_TTS_MARK) {
    heard->order.push_back(std::string("m:") + param->szStrValue);
  }
}

// SetUp copies libnxconv into the work directory, initialises the SDK on that directory, registers
// the espeak engine from its data root, and binds a handle to it with buffer output and events.
class EspeakSdk : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    // 65001 is the code page number of UTF-8.
    engine_ = NXAPI_AddNewEngineInfo("espeak-en", "m22", 100, LORVANE_ESPEAK_ENG_ROOT, "eng", "M", 65001, "en-us", "px", 0);
    ASSERT_NE(engine_, nullptr);
    handle_ = NXAPI_CreateHandle();
    ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
    // OnEvent reads &heard_ back through NXAPI_GetUserData.
    ASSERT_EQ(NXAPI_SetUserData(handle_, &heard_), 0);
    ASSERT_GE(NXAPI_SetEvent(handle_, OnEvent, AUDIO_EVENT_AUDIO_BUFFER | AUDIO_EVENT_WORD | AUDIO_EVENT_TTS_MARK), 0);
  }
  void TearDown() override { NXAPI_ReleaseHandle(handle_); }

  // The whole request on this thread, as buffer output pulls it.
  void Speak(const std::string& text) {
    // heard_ is reset for each request. The text is kept so that OnEvent can cut words out of it
    // by their offsets.
    heard_ = Heard{};
    heard_.text = text;
    ASSERT_EQ(NXAPI_ReadySynthesize(handle_, text.c_str(), -1, NXAPI_TEXT_UTF8, 3200), 0);
    ASSERT_EQ(InitSynthesize(&g_NXAPIDll, handle_, NXAPI_TEXT_UTF8), 0);
    int step = 0;
    while (step >= 0) step = Synthesize(nullptr, &g_NXAPIDll, handle_);
    EXPECT_EQ(step, -1);
    CloseSynthesize(&g_NXAPIDll, handle_, -1);
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  Heard heard_;
};

TEST_F(EspeakSdk, SentenceComesOutAsSpeechWithItsWords) {
  const std::string text = "Good morning, caf\xc3\xa9 owners. See you soon!";
  Speak(text);
  // Milliseconds of audio per byte of text, taking 22050 samples per second. The text is 41 bytes,
  // so 90405 samples, or 4100 ms, would give 100.
  const double ms_per_char = heard_.audio.size() * 1000.0 / 22050 / text.size();
  EXPECT_GT(ms_per_char, 40.0);
  EXPECT_LT(ms_per_char, 150.0);
  double energy = 0;
  for (int16_t s : heard_.audio) energy += static_cast<double>(s) * s;
  // An RMS above 300 rules out near-silence. Flooring the count at 1 keeps an empty result from
  // dividing by zero.
  EXPECT_GT(std::sqrt(energy / std::max<size_t>(1, heard_.audio.size())), 300.0);
  // Words arrive with the caller's punctuation and with é as its two UTF-8 bytes, because the
  // offsets index the caller's own text.
  EXPECT_EQ(heard_.order, (std::vector<std::string>{"w:Good", "w:morning,", "w:caf\xc3\xa9", "w:owners.", "w:See",
                                                    "w:you", "w:soon!"}));
}

TEST_F(EspeakSdk, MarksArriveBetweenTheRightWords) {
  Speak("Hello <nxml_mark name=\"1\"/> world <nxml_mark name=\"2\"/> again.");
  // Each mark arrives between the words around it, and the tags produce no words.
  EXPECT_EQ(heard_.order, (std::vector<std::string>{"w:Hello", "m:1", "w:world", "m:2", "w:again."}));
}

TEST_F(EspeakSdk, TheSdkReadsTheEnginesRateAndRanges) {
  int rate = 0;
  // Only the rate pointer is non-null, so that is the only field read.
  ASSERT_EQ(NXAPI_GetEngineInfoFieldEx(engine_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rate,
                                       nullptr, nullptr),
            0);
  EXPECT_EQ(rate, ESPEAK_RATE);
  int result = 1;
  // Before LoadEngine, this by-name call returns -114. The same call returns 0 once the engine is
  // loaded.
  EXPECT_EQ(NXAPI_CallEngineInternal(engine_, "NX_SetPitchSpeedVolumePause", &result, nullptr, nullptr, 5, 49, -1,
                                     -1, -1, -1),
            -114);
  ASSERT_EQ(NXAPI_LoadEngine(engine_), 0);
  EXPECT_EQ(NXAPI_CallEngineInternal(engine_, "NX_SetPitchSpeedVolumePause", &result, nullptr, nullptr, 5, 200, 400,
                                     500, 0, -1),
            0);
}

TEST_F(EspeakSdk, PhonemesThroughTheByNameCall) {
  ASSERT_EQ(NXAPI_LoadEngine(engine_), 0);
  int result = 1;
  int length = 0;
  // The first call has no buffer and only reports the length. The second call fills a buffer of
  // length + 1.
  ASSERT_EQ(NXAPI_CallEngineInternal(engine_, "NX_TextToPhoneme", &result, nullptr, nullptr, 10, "hello world",
                                     nullptr, &length, -1, -1, -1, -1, -1, 0, 0),
            1);
  std::string out(static_cast<size_t>(length) + 1, '\0');
  ASSERT_EQ(NXAPI_CallEngineInternal(engine_, "NX_TextToPhoneme", &result, nullptr, nullptr, 10, "hello world",
                                     out.data(), &length, 1, -1, -1, -1, -1, 0, 0),
            1);
  // c_str() ends at the first NUL, so the spare byte is not compared.
  EXPECT_EQ(out.c_str(), std::string("h@l'oU w'3:ld"));
}

}  // namespace
}  // namespace lorvane::test

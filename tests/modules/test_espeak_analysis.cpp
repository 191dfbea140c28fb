// The espeak voice's phonemes, pronunciations and transcriptions through
// the SDK, against what espeak-ng itself answers in this process, and while
// the same espeak-ng synthesizes for other handles.
#include <gtest/gtest.h>

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "espeak_engine.h"
#include "library_files.h"
#include "lorvane_test_paths.h"
#include "request/nxapi_request.h"
#include "synth/nxapi_synthesize.h"
#include "synth/nxapi_synthesize_step.h"
#include "text_analysis_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kUtf8 = NXAPI_TEXT_UTF8;
constexpr char kEspeakVoice[] = "en-us";  // the staged English voice's espeak.ini

// espeak-ng's own phonemes of `text`, clause by clause, joined by a blank.
// Called after the SDK has initialized espeak-ng and picked the same voice,
// while nothing else runs in it.
std::string EspeakPhonemes(const std::string& text, bool ipa) {
  EXPECT_EQ(espeak_SetVoiceByName(kEspeakVoice), EE_OK);
  std::string joined;
  const void* cursor = text.c_str();
  while (cursor != nullptr) {
    const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, ipa ? espeakPHONEMES_IPA : 0);
    if (clause == nullptr || clause[0] == '\0') continue;
    if (!joined.empty()) joined.push_back(' ');
    joined.append(clause);
  }
  return joined;
}

class EspeakAnalysis : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    engine_ =
        NXAPI_AddNewEngineInfo("espeak-en", "m22", 100, LORVANE_ESPEAK_ENG_ROOT, "eng", "M", 65001, "en-us", "px", 0);
    ASSERT_NE(engine_, nullptr);
    handle_ = NewHandle();
  }
  void TearDown() override {
    for (VOICE_INFO* handle : handles_) NXAPI_ReleaseHandle(handle);
  }

  VOICE_INFO* NewHandle() {
    VOICE_INFO* handle = NXAPI_CreateHandle();
    handles_.push_back(handle);
    EXPECT_EQ(NXAPI_SetEngineHandle(handle, engine_), 0);
    return handle;
  }

  // A whole request pulled on this thread; the number of samples.
  size_t Speak(VOICE_INFO* handle, const std::string& text) {
    EXPECT_EQ(NXAPI_SetOutputBufferEx(handle, 0, 3200), 0);
    EXPECT_EQ(NXAPI_ReadySynthesize(handle, text.c_str(), -1, kUtf8, 3200), 0);
    EXPECT_EQ(InitSynthesize(&g_NXAPIDll, handle, kUtf8), 0);
    size_t bytes = 0;
    for (int step = 0; step >= 0;) {
      step = Synthesize(nullptr, &g_NXAPIDll, handle);
      if (step > 0) bytes += static_cast<size_t>(step);
    }
    CloseSynthesize(&g_NXAPIDll, handle, -1);
    return bytes / 2;
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  std::vector<VOICE_INFO*> handles_;
};

const char* const kTexts[] = {"hello", "Lorvane", "42", "Hello world, this is a test.", "Twelve cats. 1999 dogs!"};

TEST_F(EspeakAnalysis, PhonemesAreEspeakNgsOwn) {
  for (const char* text : kTexts) {
    const Analysed names = Phonemes(handle_, text, kUtf8);
    const Analysed ipa = Phonemes(handle_, text, kUtf8, NXAPI_PHONEME_FORMAT_HEX);
    const Analysed ipa_decimal = Phonemes(handle_, text, kUtf8, NXAPI_PHONEME_FORMAT_DECIMAL);
    const Analysed pron = Pron(handle_, text, kUtf8);
    ASSERT_EQ(names.code, 0) << text;
    EXPECT_EQ(names.text, EspeakPhonemes(text, false)) << text;
    EXPECT_EQ(ipa.text, EspeakPhonemes(text, true)) << text << ": the SDK decodes the code points";
    EXPECT_EQ(ipa_decimal.text, ipa.text) << text;
    EXPECT_EQ(pron.text, ipa.text) << text;
    EXPECT_EQ(names.length, static_cast<int>(names.text.size()));
    EXPECT_EQ(pron.length, static_cast<int>(pron.text.size()));
  }
}

TEST_F(EspeakAnalysis, KnownWords) {
  EXPECT_EQ(Phonemes(handle_, "hello", kUtf8).text, "h@l'oU");
  EXPECT_EQ(Pron(handle_, "hello", kUtf8).text, "h\xc9\x99l\xcb\x88o\xca\x8a");
  EXPECT_EQ(Phonemes(handle_, "Lorvane", kUtf8).text, "l'o@veIn");
  EXPECT_EQ(Phonemes(handle_, "hello world", kUtf8, 0, 1).text, "h@l'oU") << "the cut keeps the first word";
  const Analysed number = Phonemes(handle_, "42", kUtf8);
  EXPECT_EQ(number.text.find("t'u:"), number.text.size() - 4) << number.text << ": forty-two";
}

// A transcription is the IPA after the prosody it is spoken with, in
// espeak-ng's units (espeak_engine.h).
TEST_F(EspeakAnalysis, TranscriptionsCarryTheHandlesProsody) {
  const std::string ipa = EspeakPhonemes("Hello world.", true);
  const std::string normal = "[rate=" + std::to_string(ESPEAK_NORMAL_RATE_WPM) + " pitch=50 volume=100 pause=0] ";
  EXPECT_EQ(Transcription(handle_, "Hello world.", kUtf8).text, normal + ipa);
  const Segments plain = TranscriptionEx(handle_, "Hello world.", kUtf8);
  ASSERT_EQ(plain.code, 1);
  EXPECT_EQ(plain.texts[0], normal + ipa);

  ASSERT_EQ(NXAPI_SetAttr(handle_, NXAPI_ATTR_SPEED, 200), 0);
  ASSERT_EQ(NXAPI_SetAttr(handle_, NXAPI_ATTR_PITCH, 150), 0);
  ASSERT_EQ(NXAPI_SetAttr(handle_, NXAPI_ATTR_PAUSE, 300), 0);
  const std::string faster = "[rate=" + std::to_string(2 * ESPEAK_NORMAL_RATE_WPM) + " pitch=75 volume=100 pause=300] ";
  EXPECT_EQ(Transcription(handle_, "Hello world.", kUtf8).text, faster + ipa);
}

// espeak-ng is not re-entrant: the analysis runs as a job of the one worker
// that synthesizes for every channel, so queries from several threads while
// speech streams for other handles all get espeak-ng's answer.
TEST_F(EspeakAnalysis, QueriesWhileOtherHandlesSpeak) {
  const std::string text = "Queries and speech share one espeak-ng.";
  const std::string expected = Phonemes(handle_, text, kUtf8).text;
  ASSERT_EQ(expected, EspeakPhonemes(text, false));
  VOICE_INFO* speaking = NewHandle();
  std::atomic<bool> done{false};
  size_t samples = 0;
  // Speech goes on until every query was answered.
  std::thread speaker([&] {
    do {
      samples += Speak(speaking, "The quick brown fox jumps over the lazy dog. Twice.");
    } while (!done.load());
  });
  constexpr int kQueries = 20;
  std::atomic<int> wrong{0};
  std::vector<std::thread> askers;
  for (VOICE_INFO* handle : {NewHandle(), NewHandle()}) {
    askers.emplace_back([&, handle] {
      for (int i = 0; i < kQueries; ++i) {
        if (Phonemes(handle, text, kUtf8).text != expected) ++wrong;
      }
    });
  }
  for (std::thread& asker : askers) asker.join();
  done = true;
  speaker.join();
  EXPECT_GT(samples, 22050u);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace lorvane::test

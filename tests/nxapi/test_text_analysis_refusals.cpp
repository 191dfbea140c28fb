// Every refusal of the text analysis calls, with its code and where the code
// is kept: the handle's last error, the process's, or nowhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi_process.h"
#include "text_analysis_fixture.h"

namespace lorvane::test {
namespace {

constexpr int kUtf8 = NXAPI_TEXT_UTF8;
// SSML-marked text encoded as UTF-8.
constexpr int kSsml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr int kUtf16 = NXAPI_TEXT_UTF16;

// Where a refusal's code must appear after the call.
enum class Kept { kHandle, kProcess, kNowhere };

struct Refusal {
  const char* what;
  std::function<int(VOICE_INFO*)> call;
  ENGINE_INFO* engine;  // the handle's voice; null for none
  int code;
  Kept kept;
};

class TextAnalysisRefusals : public TextAnalysisTest {
 protected:
  // Runs each refusal on a new handle, so that what is kept is this call's.
  void Check(const std::vector<Refusal>& refusals) {
    for (const Refusal& refusal : refusals) {
      VOICE_INFO* handle = HandleOn(refusal.engine);
      NXAPI_GetLastErrorInfo(nullptr)->nErrorCode = 0;
      EXPECT_EQ(refusal.call(handle), refusal.code) << refusal.what;
      const int on_handle = NXAPI_GetLastErrorInfo(handle)->nErrorCode;
      const int on_process = NXAPI_GetLastErrorInfo(nullptr)->nErrorCode;
      switch (refusal.kept) {
        case Kept::kHandle:
          EXPECT_EQ(on_handle, refusal.code) << refusal.what;
          break;
        case Kept::kProcess:
          EXPECT_EQ(on_process, refusal.code) << refusal.what;
          break;
        // Here only the handle is checked; the process error is not looked at.
        case Kept::kNowhere:
          EXPECT_NE(on_handle, refusal.code) << refusal.what;
          break;
      }
      // Each refusal, early or late, must leave no working text on the handle.
      EXPECT_EQ(handle->pText, nullptr) << refusal.what << ": the working text is released";
    }
  }
};

int PhonemesOf(VOICE_INFO* handle, const char* text, int type) { return Phonemes(handle, text, type).code; }

TEST_F(TextAnalysisRefusals, EveryRefusalWithItsCode) {
  Start();
  // load_result=5 in its tone.ini makes loading this voice fail.
  ENGINE_INFO* unloadable = AddVoice("broken", "eng", LORVANE_TONE_ENG_LIB, 100, "en-us", "px", "load_result=5\n");
  const std::string too_long(1000001, 'a');
  // This is "Hi" as UTF-16 with a two-byte terminator; the call is given only its 4 text bytes.
  const char utf16_hi[] = {'H', 0, 'i', 0, 0, 0};
  std::vector<Refusal> refusals = {
      {"null handle", [](VOICE_INFO*) { return PhonemesOf(nullptr, "Hi", kUtf8); }, tone_, -1, Kept::kProcess},
      {"SSML phonemes", [](VOICE_INFO* h) { return PhonemesOf(h, "<speak>Hi</speak>", kSsml); }, tone_, -1,
       Kept::kHandle},
      {"SSML pronunciation", [](VOICE_INFO* h) { return Pron(h, "<speak>Hi</speak>", kSsml).code; }, tone_, -1,
       Kept::kHandle},
      {"no engine", [](VOICE_INFO* h) { return Transcription(h, "Hi", kUtf8).code; }, nullptr, -10, Kept::kHandle},
      // Binding loads the voice too: the handle takes it unloaded as a
      // voice unloaded after binding would be.
      {"load fails",
       [unloadable](VOICE_INFO* h) {
         // The voice is attached by pointer because binding would load it and fail there.
         h->pEngine = unloadable;
         return PhonemesOf(h, "Hi", kUtf8);
       },
       nullptr, -135, Kept::kHandle},
      {"empty text", [](VOICE_INFO* h) { return PhonemesOf(h, "", kUtf8); }, tone_, -1, Kept::kHandle},
      {"len 0", [](VOICE_INFO* h) { return Pron(h, "Hi", kUtf8, 0).code; }, tone_, -1, Kept::kHandle},
      {"len -2", [](VOICE_INFO* h) { return Transcription(h, "Hi", kUtf8, -2).code; }, tone_, -1, Kept::kHandle},
      {"invalid UTF-8", [](VOICE_INFO* h) { return PhonemesOf(h, "a\xff", kUtf8); }, tone_, -1, Kept::kHandle},
      {"null outputs", [](VOICE_INFO* h) { return NXAPI_TextToPron(h, "Hi", -1, kUtf8, 0, nullptr, nullptr); }, tone_,
       -1, Kept::kHandle},
      {"engine refuses the text", [&](VOICE_INFO* h) { return Pron(h, too_long, kUtf8).code; }, tone_, -2,
       Kept::kNowhere},
      {"engine refuses a segment", [&](VOICE_INFO* h) { return TranscriptionEx(h, too_long, kUtf8).code; }, tone_, -2,
       Kept::kNowhere},
      {"SSML errors", [](VOICE_INFO* h) { return TranscriptionEx(h, "<speak><p>Hi</speak>", kSsml).code; }, tone_, -6,
       Kept::kHandle},
      {"qw pronunciation", [](VOICE_INFO* h) { return Pron(h, "Hi", kUtf8).code; }, qw_, -10, Kept::kNowhere},
      {"qw transcription", [](VOICE_INFO* h) { return Transcription(h, "Hi", kUtf8).code; }, qw_, -10, Kept::kNowhere},
      {"qw segments", [](VOICE_INFO* h) { return TranscriptionEx(h, "Hi", kUtf8).code; }, qw_, -10, Kept::kNowhere},
      {"qw phonemes of UTF-16",
       [&](VOICE_INFO* h) {
         char* out = nullptr;
         int length = 0;
         return NXAPI_TextToPhoneme(h, utf16_hi, 4, kUtf16, 0, &length, &out, 0);
       },
       qw_, -1, Kept::kHandle},
      {"qw phonemes without a slot at the handle's rate",
       [](VOICE_INFO* h) {
         // No qw slot runs at 8000 Hz here, so no channel can be borrowed.
         h->audio.audiofmt.nSampling = 8000;
         return PhonemesOf(h, "Hi", kUtf8);
       },
       qw_, -4, Kept::kHandle},
      {"qw phonemes with every channel of the slot busy",
       [this](VOICE_INFO* h) {
         NX_ENGINE_SLOT& slot = g_Process.EngineSlots[qw_->nEngineID];
         // Every channel is marked busy, then the count is restored so that later handles find the
         // slot free.
         slot.nThreadCount = slot.nMaxChannel;
         const int code = PhonemesOf(h, "Hi", kUtf8);
         slot.nThreadCount = 0;
         return code;
       },
       qw_, NXAPI_OVER_CHANNEL_ERROR, Kept::kHandle},
  };
  // The voice is loaded before Check, since the busy-slot case must get past loading.
  ASSERT_EQ(NXAPI_LoadEngine(qw_), 0) << "the busy slot must be loaded to get that far";
  Check(refusals);
}

// A handle needs the converter to be made, so the modules go missing
// after it was: the calls check them, not just the handle's creation.
TEST_F(TextAnalysisRefusals, MissingModulesAreNamed) {
  Start();
  // Clears one link flag for a single call and restores it, whatever the call returns.
  auto without = [](int& linked, const std::function<int()>& call) {
    const int was = linked;
    linked = 0;
    const int code = call();
    linked = was;
    return code;
  };
  Check({
      {"UTF-8 without the converter",
       [&](VOICE_INFO* h) { return without(g_NXAPIDll.nxconv.bLinked, [h] { return PhonemesOf(h, "Hi", kUtf8); }); },
       tone_, -24, Kept::kHandle},
      {"SSML segments without the parser",
       [&](VOICE_INFO* h) {
         return without(g_NXAPIDll.nxssml.bLinked, [h] { return TranscriptionEx(h, "<speak>Hi</speak>", kSsml).code; });
       },
       tone_, -22, Kept::kHandle},
  });
  // The missing converter is also named in the log.
  EXPECT_NE(log_.Matching("Error linking nxconv").size(), 0u);
  g_NXAPIDll.nxconv.bLinked = 0;
  // Type 0 text needs no conversion, so phonemes still work with the converter unlinked.
  EXPECT_EQ(Phonemes(handle_, "Hi", 0).text, "HI") << "text in the engine's code page needs no converter";
  g_NXAPIDll.nxconv.bLinked = 1;
}

}  // namespace
}  // namespace lorvane::test

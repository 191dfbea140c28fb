// The SDK bridge and the handle factory against the real SDK, with the tone
// voices of the test stage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "handle_factory.h"
#include "lorvane_test_paths.h"
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "spdlog_capture.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::ScopedEnv;
using lorvane::test::SpdlogCapture;
using lorvane::test::TempDir;
using resource::voice_loader::VoiceResource;

// Builds the text every NxapiException carries, for example "NXAPI error in NXAPI_Stop: -13".
std::string Message(const char* function, int code) {
  return std::string("NXAPI error in ") + function + ": " + std::to_string(code);
}

// what() reads the same through the std::exception base, and a copy keeps the code.
TEST(NxapiExceptionTest, NamesTheFunctionAndCarriesTheCode) {
  const NxapiException stop("NXAPI_Stop", -13);
  EXPECT_STREQ(stop.what(), "NXAPI error in NXAPI_Stop: -13");
  EXPECT_EQ(stop.code(), -13);
  const std::exception& as_std = stop;
  EXPECT_STREQ(as_std.what(), "NXAPI error in NXAPI_Stop: -13");
  const NxapiException copy = stop;
  EXPECT_EQ(copy.code(), -13);
  EXPECT_STREQ(NxapiException("NXAPI_Init", 4096).what(), "NXAPI error in NXAPI_Init: 4096");
}

fs::path TestStage() { return LORVANE_TEST_STAGE_DIR; }

// A fresh SDK working in the test stage's plug-in folder, as the plug-in's
// does, with scratch settings and documents folders.
class SdkBridgeTest : public ::testing::Test {
 protected:
  // Exiting first clears any SDK state left by an earlier test. Init then points the SDK at the
  // stage's plug-in folder.
  SdkBridgeTest() {
    NXAPI_Exit();
    nxapi_wrapper::Init(PluginDir());
  }
  ~SdkBridgeTest() override { NXAPI_Exit(); }

  static std::string PluginDir() { return (TestStage() / "KSN_Lorvane" / "bin").string(); }

  // The test stage's voice `folder` ("KSN_Lorvane_tone").
  static VoiceResource StageVoice(const std::string& folder) {
    return resource::voice_loader::RetrieveVoiceResource((TestStage() / folder).string());
  }

  // scratch_ is declared first, because both environment members take paths inside it. The capture
  // exists before the factory is used.
  TempDir scratch_;
  ScopedEnv documents_env_{"XDG_DOCUMENTS_DIR", (scratch_.path() / "documents").string().c_str()};
  ScopedEnv registry_env_{"LORVANE_REGISTRY_DIR", (scratch_.path() / "registry").string().c_str()};
  SpdlogCapture log_;
  HandleFactory factory_;
};

// Each case learns the SDK's own code by calling it directly. The wrapper must then throw with
// that same code and the function's name.
TEST_F(SdkBridgeTest, FailedCallsThrowWithTheSdkFunctionAndItsCode) {
  // Each wrapper against the SDK call it makes, both with a null voice handle.
  struct Case {
    const char* function;
    std::function<void()> wrapper;
    std::function<int()> sdk;
  } cases[] = {
      {"NXAPI_Stop", [] { nxapi_wrapper::Stop(nullptr); }, [] { return NXAPI_Stop(nullptr); }},
      {"NXAPI_Pause", [] { nxapi_wrapper::Pause(nullptr); }, [] { return NXAPI_Pause(nullptr); }},
      {"NXAPI_Resume", [] { nxapi_wrapper::Resume(nullptr); }, [] { return NXAPI_Resume(nullptr); }},
      {"NXAPI_Speak", [] { nxapi_wrapper::Speak(nullptr, "hello", 130); },
       [] { return NXAPI_Speak(nullptr, "hello", -1, 130); }},
      {"NXAPI_SetAttr", [] { nxapi_wrapper::SetAttr(nullptr, 0, 100); },
       [] { return NXAPI_SetAttr(nullptr, 0, 100); }},
      {"NXAPI_GetAttr", [] { nxapi_wrapper::GetAttr(nullptr, 0); },
       [] { int value = 0; return NXAPI_GetAttr(nullptr, 0, &value); }},
      {"NXAPI_SetUserData", [] { nxapi_wrapper::SetUserData(nullptr, nullptr); },
       [] { return NXAPI_SetUserData(nullptr, nullptr); }},
      {"NXAPI_SetEvent", [] { nxapi_wrapper::SetEvent(nullptr, nullptr, 1023); },
       [] { return NXAPI_SetEvent(nullptr, nullptr, 1023); }},
      {"NXAPI_SetOutputAudio", [] { nxapi_wrapper::SetOutputAudio(nullptr, {1, 16, 22050, -1}); },
       [] { return NXAPI_SetOutputAudio(nullptr, {1, 16, 22050, -1}); }},
      {"NXAPI_SetLexiconHandle", [] { nxapi_wrapper::SetLexiconHandle(nullptr, nullptr); },
       [] { return NXAPI_SetLexiconHandle(nullptr, nullptr); }},
      {"NXAPI_UnloadEngine", [] { nxapi_wrapper::UnloadEngine(nullptr); },
       [] { return NXAPI_UnloadEngine(nullptr); }},
  };
  for (const Case& c : cases) {
    const int expected = c.sdk();
    // Every direct call must fail; otherwise the wrapper would have no error to pass on.
    ASSERT_LT(expected, 0) << c.function;
    try {
      c.wrapper();
      // ADD_FAILURE records the miss and lets the remaining cases run.
      ADD_FAILURE() << c.function << " did not throw";
    } catch (const NxapiException& failure) {
      EXPECT_EQ(failure.code(), expected) << c.function;
      EXPECT_EQ(failure.what(), Message(c.function, expected));
    }
  }
}

// Calls that return a null pointer instead of a code throw with -1.
TEST_F(SdkBridgeTest, NullResultsThrowWithMinusOne) {
  try {
    nxapi_wrapper::GetEngine("no-such-voice", "g22");
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_EQ(failure.code(), -1);
    EXPECT_STREQ(failure.what(), "NXAPI error in NXAPI_GetEngine: -1");
  }
  try {
    nxapi_wrapper::CreateLexiconHandle((scratch_.path() / "missing.lex").string());
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_EQ(failure.code(), -1);
    EXPECT_STREQ(failure.what(), "NXAPI error in NXAPI_CreateLexiconHandle: -1");
  }
}

TEST_F(SdkBridgeTest, InitOnAFolderThatCannotBeUsedThrows) {
  // The constructor already ran Init, so the SDK is exited to let this Init start fresh.
  NXAPI_Exit();
  try {
    nxapi_wrapper::Init("/nonexistent/lorvane-work");
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_LT(failure.code(), 0);
    EXPECT_EQ(failure.what(), Message("NXAPI_Init", failure.code()));
  }
  // The working folder is logged at trace before the SDK call, so it shows up even when Init
  // fails.
  EXPECT_TRUE(log_.Has(spdlog::level::trace, "nxapi_wrapper::Init: working_dir='/nonexistent/lorvane-work'"));
}

// The wrapper throws with -1 on a null engine or handle itself.
TEST_F(SdkBridgeTest, SetEngineHandleRefusesNullsWithoutReachingTheSdk) {
  VOICE_INFO* handle = nxapi_wrapper::CreateHandle();
  try {
    nxapi_wrapper::SetEngineHandle(handle, nullptr);
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_EQ(failure.code(), -1);
    EXPECT_STREQ(failure.what(), "NXAPI error in NXAPI_SetEngineHandle: -1");
  }
  // The SDK would have recorded the refusal as the handle's last error.
  EXPECT_EQ(nxapi_wrapper::GetLastErrorInfo(handle)->nErrorCode, 0);
  // The cast only supplies a non-null engine pointer, so the throw comes from the null voice
  // handle alone.
  EXPECT_THROW(nxapi_wrapper::SetEngineHandle(nullptr, reinterpret_cast<ENGINE_INFO*>(handle)), NxapiException);
  nxapi_wrapper::ReleaseHandle(handle);
}

TEST_F(SdkBridgeTest, EngineHandlesAreRegisteredOnceAndFoundAfterwards) {
  const VoiceResource tone = StageVoice("KSN_Lorvane_tone");
  ENGINE_INFO* engine = factory_.CreateEngineHandle(tone);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->nSamplingRate, 22050);
  EXPECT_STREQ(engine->szVendor, "px");
  EXPECT_STREQ(engine->szType, "g22");
  EXPECT_EQ(engine->nSpeakerID, tone.speaker_id);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::CreateEngineHandle created handle for 'tone'"));
  EXPECT_FALSE(log_.Contains("attempting fallback"));

  // A second registration is refused by the SDK; the engine it knows is used.
  EXPECT_EQ(factory_.CreateEngineHandle(tone), engine);
  EXPECT_TRUE(log_.Has(spdlog::level::warn,
                       "HandleFactory::CreateEngineHandle failed: NXAPI error in NXAPI_AddNewEngineInfo: -1 (code=-1)"));
  EXPECT_TRUE(log_.Has(spdlog::level::info, "HandleFactory::CreateEngineHandle attempting fallback to GetEngine for 'tone'"));

  // After the SDK has exited, its engine list is empty and registering works again.
  NXAPI_Exit();
  nxapi_wrapper::Init(PluginDir());
  // A new capture, so fallback lines from before the exit are not counted.
  SpdlogCapture after_exit;
  EXPECT_NE(factory_.CreateEngineHandle(tone), nullptr);
  EXPECT_FALSE(after_exit.Contains("attempting fallback"));
}

// With an empty name, the exception carries the fallback's GetEngine failure, not the
// registration's.
TEST_F(SdkBridgeTest, AVoiceThatCanNeitherBeRegisteredNorFoundThrows) {
  VoiceResource nameless = StageVoice("KSN_Lorvane_tone");
  nameless.name.clear();
  try {
    factory_.CreateEngineHandle(nameless);
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_EQ(failure.code(), -1);
    EXPECT_STREQ(failure.what(), "NXAPI error in NXAPI_GetEngine: -1");
  }
}

TEST_F(SdkBridgeTest, ABoundHandleSpeaksThroughTheWrappers) {
  ENGINE_INFO* engine = factory_.CreateEngineHandle(StageVoice("KSN_Lorvane_tone"));
  VOICE_INFO* handle = nxapi_wrapper::CreateHandle();
  nxapi_wrapper::SetEngineHandle(handle, engine);
  // A null lexicon is accepted, so the voice can speak without a lexicon.
  nxapi_wrapper::SetLexiconHandle(handle, nullptr);  // speaking without lexicon is allowed

  nxapi_wrapper::SetAttr(handle, NXAPI_ATTR_PITCH, 99);
  EXPECT_EQ(nxapi_wrapper::GetAttr(handle, NXAPI_ATTR_PITCH), 99);
  int marker = 0;
  nxapi_wrapper::SetUserData(handle, &marker);
  EXPECT_EQ(nxapi_wrapper::GetUserData(handle), &marker);

  // Out of the engine's range: the SDK's own code comes back.
  int value = 0;
  // The direct SDK call supplies the refusal code for pitch 10000, which the wrapper's exception
  // must match.
  const int refused = NXAPI_SetAttr(handle, NXAPI_ATTR_PITCH, 10000);
  ASSERT_LT(refused, 0);
  try {
    nxapi_wrapper::SetAttr(handle, NXAPI_ATTR_PITCH, 10000);
    FAIL() << "no exception";
  } catch (const NxapiException& failure) {
    EXPECT_EQ(failure.code(), refused);
  }
  // The refused set leaves the earlier value of 99 in place.
  ASSERT_EQ(NXAPI_GetAttr(handle, NXAPI_ATTR_PITCH, &value), 0);
  EXPECT_EQ(value, 99);

  // The voice handle is released before the engine it is bound to.
  nxapi_wrapper::ReleaseHandle(handle);
  factory_.ReleaseEngineHandle(engine);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::ReleaseEngineHandle completed"));
}

TEST_F(SdkBridgeTest, LexiconHandlesAreCreatedFromTheFileAndFailuresNamed) {
  TempDir lex;
  resource::lexicon_loader::LexiconResource english;
  english.language = "english";
  // An empty file is enough to create a lexicon handle.
  english.path = lex.Write("english.lex", "").string();
  LEXICON_INFO* handle = factory_.CreateLexiconHandle(english);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::CreateLexiconHandle created handle for 'english'"));
  factory_.ReleaseLexiconHandle(handle);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::ReleaseLexiconHandle completed"));

  resource::lexicon_loader::LexiconResource missing;
  missing.language = "german";
  missing.path = (lex.path() / "german.lex").string();
  // A missing file throws and is logged at err level, naming the language and the code.
  EXPECT_THROW(factory_.CreateLexiconHandle(missing), NxapiException);
  EXPECT_TRUE(log_.Has(spdlog::level::err,
                       "HandleFactory::CreateLexiconHandle failed for 'german': "
                       "NXAPI error in NXAPI_CreateLexiconHandle: -1 (code=-1)"));
}

// A null release logs only its opening line and never its "completed" line.
TEST_F(SdkBridgeTest, ReleasingNullHandlesOnlyLogsTheFirstLine) {
  factory_.ReleaseEngineHandle(nullptr);
  factory_.ReleaseLexiconHandle(nullptr);
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::ReleaseEngineHandle unloading engine"));
  EXPECT_TRUE(log_.Has(spdlog::level::debug, "HandleFactory::ReleaseLexiconHandle"));
  EXPECT_FALSE(log_.Contains("ReleaseEngineHandle completed"));
  EXPECT_FALSE(log_.Contains("ReleaseLexiconHandle completed"));
}

}  // namespace

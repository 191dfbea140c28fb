// Voice handles on the tone voice: creation and defaults, binding, the
// attribute table with the engine's ranges, engine-wide attributes,
// priorities, information and effect ids in voice names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "base/nxapi_error.h"
#include "engine/nx_engine.h"
#include "handle/nxapi_handle_engine.h"
#include "handle/voice_info.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Each test starts with the fake_nxconv library installed under the converter's file name and the
// SDK initialised on the working directory. A fatal assertion in SetUp makes gtest skip the test
// body.
class VoiceHandle : public SdkTest {
 protected:
  void SetUp() override {
    InstallFake("fake_nxconv", LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
  }

  ENGINE_INFO* AddToneVoice(const std::string& speaker, const char* type = "f22") {
    return AddToneEngineInfo(speaker, InstallToneEngine(scratch_.path(), speaker), type);
  }

  // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
  // returning void. A failed step is recorded, but the handle is still returned.
  VOICE_INFO* BoundHandle() {
    VOICE_INFO* handle = NXAPI_CreateHandle();
    EXPECT_NE(handle, nullptr);
    ENGINE_INFO* voice = AddToneVoice("tone");
    EXPECT_NE(voice, nullptr);
    EXPECT_EQ(NXAPI_SetEngineHandle(handle, voice), 0);
    return handle;
  }
};

// A fresh handle has no engine, the speaker "UnKnown", 16 kHz 16-bit audio and a 200 end pause.
// Most numeric settings start at -1.
TEST_F(VoiceHandle, IsCreatedWithItsDefaults) {
  VOICE_INFO* handle = NXAPI_CreateHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_STREQ(handle->szSpeaker, "UnKnown");
  EXPECT_EQ(handle->nPitch, -1);
  EXPECT_EQ(handle->nPause, -1);
  EXPECT_EQ(handle->nDictIdx, -1);
  EXPECT_EQ(handle->nConfigIdx, -1);
  EXPECT_EQ(handle->OutputType, NXAPI_OUTPUT_NONE);
  EXPECT_EQ(handle->audio.audiofmt.nSampling, 16000);
  EXPECT_EQ(handle->audio.audiofmt.nBits, 16);
  EXPECT_EQ(handle->nEndPause, 200);
  EXPECT_EQ(handle->nUserSize, -1);
  EXPECT_EQ(handle->nOutputSampling, -1);
  EXPECT_EQ(handle->nResamplerSlot, -1);
  EXPECT_EQ(NXAPI_GetEngineHandle(handle), nullptr);
  NXAPI_ReleaseHandle(handle);
}

// Init still succeeds without the converter library. Only handle creation fails: it records
// NXAPI_DLL_NXCONV_NOT_LINKING as the global last error and logs exactly one error.
TEST_F(VoiceHandle, NeedsTheTextConverter) {
  NXAPI_Exit();
  std::filesystem::remove(work_.path() / LibraryFile("libnxconv"));
  ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
  EXPECT_EQ(NXAPI_CreateHandle(), nullptr);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_DLL_NXCONV_NOT_LINKING);
  EXPECT_EQ(log_.Matching("nxconv is not ready !!!", NXAPI_LOG_ERROR).size(), 1u);
}

// Binding copies the engine's speaker name into the handle, marks the engine for loading on demand
// and takes the rate from the voice's type: "c22" gives 22050 and "m16" gives 16000. Rebinding an
// already bound handle replaces the rate.
TEST_F(VoiceHandle, BindingLoadsTheEngineAndTakesItsRate) {
  VOICE_INFO* handle = NXAPI_CreateHandle();
  ENGINE_INFO* voice = AddToneVoice("tone", "c22");
  ASSERT_NE(voice, nullptr);
  ASSERT_EQ(NXAPI_SetEngineHandle(handle, voice), 0);
  EXPECT_EQ(NXAPI_GetEngineHandle(handle), voice);
  EXPECT_STREQ(handle->szSpeaker, "tone");
  EXPECT_EQ(voice->bLoaded, NXAPI_ENGINE_LOADED_ON_DEMAND);
  EXPECT_EQ(handle->audio.audiofmt.nSampling, 22050);
  EXPECT_DOUBLE_EQ(handle->dOutputRatio, 1.0);

  ENGINE_INFO* m16 = AddToneVoice("tone16", "m16");
  ASSERT_EQ(NXAPI_SetEngineHandle(handle, m16), 0);
  EXPECT_EQ(handle->audio.audiofmt.nSampling, 16000);

  // A null engine or a null handle is refused with the same parameter error.
  EXPECT_EQ(NXAPI_SetEngineHandle(handle, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetEngineHandle(nullptr, voice), NXAPI_INVALID_PARAM_ERROR);
  NXAPI_ReleaseHandle(handle);
}

TEST_F(VoiceHandle, ProsodyAttributesFollowTheEnginesRanges) {
  VOICE_INFO* handle = BoundHandle();
  int value = 0;
  // Passing -1 does not store -1. It stores the engine's default, which is 100 for pitch here.
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_PITCH, -1), 0);
  EXPECT_EQ(handle->nPitch, 100) << "-1 stores the engine default";
  // Speed accepts 400 and refuses 401, so the upper bound is inclusive at 400.
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_SPEED, 400), 0);
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_SPEED, 401), NXAPI_INVALID_VALUE_ERROR);
  // A refused value is recorded twice: in the handle's own error info and in the global one read
  // with nullptr.
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle)->nErrorCode, NXAPI_INVALID_VALUE_ERROR);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_INVALID_VALUE_ERROR);
  ASSERT_EQ(NXAPI_GetAttr(handle, NXAPI_ATTR_SPEED, &value), 0);
  EXPECT_EQ(value, 400) << "a refused value leaves the old one";
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_VOLUME, 501), NXAPI_INVALID_VALUE_ERROR);
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_PAUSE, 65535), 0);

  // Never set: the engine's default is read once and kept.
  ASSERT_EQ(NXAPI_GetAttr(handle, NXAPI_ATTR_VOLUME, &value), 0);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(handle->nVolume, 100);
  NXAPI_ReleaseHandle(handle);
}

TEST_F(VoiceHandle, OtherAttributesFollowTheTable) {
  VOICE_INFO* handle = BoundHandle();
  struct Case {
    int attribute;
    int set;
    int result;
    int read;  // what GetAttr reads afterwards, when the set succeeded
  };
  // The rows run in order on one handle, so each read depends on the earlier rows. The refused -2
  // reads back the 5 set one row before. A dict slot of -1 is accepted but reads as 0, the same as
  // before any set.
  const Case cases[] = {
      {NXAPI_ATTR_DICT_SLOT, 1024, NXAPI_INVALID_PARAM_ERROR, 0},
      {NXAPI_ATTR_DICT_SLOT, -1, 0, 0},
      {NXAPI_ATTR_DICT_SLOT, 1023, 0, 1023},
      {NXAPI_ATTR_CONFIG_SLOT, 5, 0, 5},
      {NXAPI_ATTR_CONFIG_SLOT, -2, NXAPI_INVALID_PARAM_ERROR, 5},
      {NXAPI_ATTR_SSML_OPTION, -7, 0, -7},
      {NXAPI_ATTR_START_PAUSE, 300, 0, 300},
      {NXAPI_ATTR_END_PAUSE, 0, 0, 0},
      {NXAPI_ATTR_SEGMENT_PAUSE, 150, 0, 150},
  };
  for (const Case& c : cases) {
    // Labels a failure with the row's attribute and value, since the loop itself gives no row
    // number.
    SCOPED_TRACE(testing::Message() << "attribute " << c.attribute << " = " << c.set);
    EXPECT_EQ(NXAPI_SetAttr(handle, c.attribute, c.set), c.result);
    // Starting at -99 shows that GetAttr really wrote the value rather than leaving it untouched.
    int value = -99;
    ASSERT_EQ(NXAPI_GetAttr(handle, c.attribute, &value), 0);
    EXPECT_EQ(value, c.read);
  }
  EXPECT_EQ(log_.Matching("out of range - 1024", NXAPI_LOG_ERROR).size(), 1u);
  // The ids 5, 6, 7, 13 and -1 are no attributes for either SetAttr or GetAttr.
  for (int refused : {5, 6, 7, 13, -1}) {
    int value = 0;
    EXPECT_EQ(NXAPI_SetAttr(handle, refused, 0), NXAPI_INVALID_PARAM_ERROR) << refused;
    EXPECT_EQ(NXAPI_GetAttr(handle, refused, &value), NXAPI_INVALID_PARAM_ERROR) << refused;
  }
  EXPECT_EQ(NXAPI_GetAttr(handle, NXAPI_ATTR_PITCH, nullptr), NXAPI_INVALID_PARAM_ERROR);
  NXAPI_ReleaseHandle(handle);
}

// On an unbound handle, both calls report an engine error, yet GetAttr still writes -1 into the
// output. A null handle gets a parameter error instead.
TEST_F(VoiceHandle, UnboundHandlesRefuseAttributes) {
  VOICE_INFO* handle = NXAPI_CreateHandle();
  EXPECT_EQ(NXAPI_SetAttr(handle, NXAPI_ATTR_PITCH, 100), NXAPI_INVALID_ENGINE_ERROR);
  int value = 0;
  EXPECT_EQ(NXAPI_GetAttr(handle, NXAPI_ATTR_PITCH, &value), NXAPI_INVALID_ENGINE_ERROR);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(NXAPI_SetAttr(nullptr, NXAPI_ATTR_PITCH, 100), NXAPI_INVALID_PARAM_ERROR);
  NXAPI_ReleaseHandle(handle);
}

TEST_F(VoiceHandle, EngineWideAttributesGoThroughTheEngine) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  int value = 0;
  // Engine-wide attributes need a loaded engine: before NXAPI_LoadEngine the engine's own init
  // error comes back.
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 1, 200), NXENGINE_INIT_ERROR) << "not loaded yet";
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 1, 200), 0);
  ASSERT_EQ(NXAPI_GetEngineAttr(voice, 1, &value), 0);
  EXPECT_EQ(value, 200);
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 0, 300), NXENGINE_INVALID_VALUE_ERROR);
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 5, 250), 0);
  ASSERT_EQ(NXAPI_GetEngineAttr(voice, 5, &value), 0);
  EXPECT_EQ(value, 250);
  // Ids 4 and 12 cannot be set, but GetEngineAttr on 12 succeeds and writes 0. Ids 9 and 20 are
  // invalid parameters.
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 4, 0), NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 12, 0), NXAPI_NOT_SUPPORTED_ERROR);
  EXPECT_EQ(NXAPI_SetEngineAttr(voice, 9, 0), NXAPI_INVALID_PARAM_ERROR);
  value = 7;
  EXPECT_EQ(NXAPI_GetEngineAttr(voice, 12, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(NXAPI_GetEngineAttr(voice, 20, &value), NXAPI_INVALID_PARAM_ERROR);
  // The last recorded global error is still NOT_SUPPORTED from id 12. So the parameter errors
  // returned for ids 9 and 20 are not recorded globally, and the successful read in between does
  // not clear the error.
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_NOT_SUPPORTED_ERROR);
}

TEST_F(VoiceHandle, PrioritiesUserDataAndInformation) {
  VOICE_INFO* handle = BoundHandle();
  // Priority accepts 2 and refuses 3. The user data pointer comes back exactly as it was set.
  EXPECT_EQ(NXAPI_SetPriority(handle, 3), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetPriority(handle, 2), 0);
  EXPECT_EQ(handle->nPriority, 2);
  int data = 0;
  EXPECT_EQ(NXAPI_SetUserData(handle, &data), 0);
  EXPECT_EQ(NXAPI_GetUserData(handle), &data);

  ENGINE_INFO* voice = NXAPI_GetEngineHandle(handle);
  int value = 0;
  // GetTTSInfo writes into the int through the given pointer, with 4 as its size. The f22 tone
  // voice reports 1024 channels and 22050 Hz.
  EXPECT_EQ(NXAPI_GetTTSInfo(voice, ENGINE_MAX_CHANNEL, nullptr, &value, 4), 0);
  EXPECT_EQ(value, 1024);
  EXPECT_EQ(NXAPI_GetTTSInfo(voice, NX_TTSINFO_SAMPLING_RATE, nullptr, &value, 4), 0);
  EXPECT_EQ(value, 22050);
  EXPECT_EQ(NXAPI_GetTTSInfo(nullptr, 10, nullptr, &value, 4), NXAPI_INVALID_PARAM_ERROR);

  // Without the SSML parser its settings report it missing.
  EXPECT_EQ(NXAPI_SetEnginePriority(voice, 1), NXAPI_DLL_NXSSML_NOT_LINKING);
  // The result of NXAPI_SetTASampa_Use is not read, so the global error is cleared by hand first.
  // That way only this call can have set it.
  g_LastError.nErrorCode = 0;
  NXAPI_SetTASampa_Use(1);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_DLL_NXSSML_NOT_LINKING);
  NXAPI_ReleaseHandle(handle);
}

// A plain TEST without the fixture, since parsing a name needs no initialised SDK. The effect id
// is the number after "_effect". A name without that suffix gives -1, and null gives a parameter
// error.
TEST(VoiceNames, EffectIdsAndSpeakersComeFromTheName) {
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName("anna_effect3"), 3);
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName("anna_effect12"), 12);
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName("anna"), -1);
  // Digits past the int range name no effect, not what is left of them.
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName("anna_effect4294967297"), -1);
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName("anna_effect99999999999999999999999"), -1);
  EXPECT_EQ(NXAPI_GetEffectIDFromSSMLName(nullptr), NXAPI_INVALID_PARAM_ERROR);
  char speaker[NXAPI_SPEAKER_SIZE];
  // The speaker is the name before "_effect", or the whole name when that suffix is missing.
  nxapi_speaker_of_ssml_name("anna_effect3", speaker);
  EXPECT_STREQ(speaker, "anna");
  nxapi_speaker_of_ssml_name("anna", speaker);
  EXPECT_STREQ(speaker, "anna");
  const std::string long_name(100, 'n');
  nxapi_speaker_of_ssml_name(long_name.c_str(), speaker);
  // A 100-character name is cut to NXAPI_SPEAKER_SIZE - 1 characters, leaving room for the
  // terminator.
  EXPECT_EQ(std::string(speaker), long_name.substr(0, NXAPI_SPEAKER_SIZE - 1));
}

}  // namespace
}  // namespace lorvane::test

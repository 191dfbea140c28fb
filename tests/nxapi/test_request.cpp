// Request preparation, output setters, event registration and the voice
// list, on a handle bound to the tone voice.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "handle/nxapi_events.h"
#include "request/nxapi_request.h"
#include "request/nxapi_voice_list.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Exercises request setup on one handle. Each test installs a fake converter library, initializes
// the SDK in the fixture's work folder, creates a handle and installs the tone voice, whose engine
// is kept in engine_ until a test binds it with NXAPI_SetEngineHandle. The tests call
// NXAPI_ReadySynthesize, the file and buffer output setters and NXAPI_SetEvent. They then read the
// handle's fields and the captured log to see what each call stored or refused. The voice list
// tests run outside the fixture on a zeroed VOICE_INFO and call the list helpers directly.
class Request : public SdkTest {
 protected:
  void SetUp() override {
    // The fake is installed before NXAPI_Init runs, so requests made here go through the fake
    // converter, whose refusals ConverterFailuresReachTheCaller depends on.
    InstallFake("fake_nxconv", LibraryFile("libnxconv"));
    // Only a negative result fails setup; zero and positive results from Init are both accepted.
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    handle_ = NXAPI_CreateHandle();
    ASSERT_NE(handle_, nullptr);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
  }
  void TearDown() override { NXAPI_ReleaseHandle(handle_); }

  // Every request made through this helper passes -1 as the last argument, which the on-demand
  // test shows is stored as the handle's nUserSize.
  int Ready(const char* text, int len, int type) { return NXAPI_ReadySynthesize(handle_, text, len, type, -1); }

  VOICE_INFO* handle_ = nullptr;
  ENGINE_INFO* engine_ = nullptr;
};

TEST_F(Request, RefusesBadRequestsWithClearCodes) {
  // This is checked before any engine is bound, so the request fails with the engine error rather
  // than with any of the parameter errors below.
  EXPECT_EQ(Ready("text", -1, 0), NXAPI_INVALID_ENGINE_ERROR) << "no engine bound";
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  struct Case {
    const char* what;
    const char* text;
    int len;
    int type;
    int expected;
  };
  // A len of -1 takes the length from the string. "te\0xt" ends at its embedded null after two
  // bytes, so a length of 5 reaches past it. "caf\xc3" ends with a UTF-8 lead byte that has no
  // continuation byte. Three bytes cannot hold whole 16-bit UTF-16 units.
  const Case cases[] = {
      {"null text", nullptr, -1, 0, NXAPI_INVALID_PARAM_ERROR},
      {"empty text", "", -1, 0, NXAPI_INVALID_PARAM_ERROR},
      {"zero length", "text", 0, 0, NXAPI_INVALID_PARAM_ERROR},
      {"length below -1", "text", -2, 0, NXAPI_INVALID_PARAM_ERROR},
      {"length past the text", "te\0xt", 5, 0, NXAPI_INVALID_PARAM_ERROR},
      {"too long to work on", "text", INT_MAX, 0, NXAPI_INVALID_PARAM_ERROR},
      {"invalid UTF-8", "caf\xc3", -1, NXAPI_TEXT_UTF8, NXAPI_INVALID_PARAM_ERROR},
      {"odd UTF-16 length", "a\0b", 3, NXAPI_TEXT_UTF16, NXAPI_INVALID_PARAM_ERROR},
      {"SSML without the parser", "<speak>hi</speak>", -1, NXAPI_TEXT_SSML, NXAPI_DLL_NXSSML_NOT_LINKING},
      {"missing text file", "/nonexistent/text.txt", -1, NXAPI_TEXT_FILE, NXAPI_INVALID_PARAM_ERROR},
  };
  for (const Case& c : cases) {
    // Each case must fail with its code as the return value and also leave that same code as the
    // handle's last error.
    EXPECT_EQ(Ready(c.text, c.len, c.type), c.expected) << c.what;
    EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, c.expected) << c.what;
  }
  // Only the null and empty text cases write this message; the zero length and other refusals must
  // not, because exactly two lines are expected.
  EXPECT_EQ(log_.Matching("Invalid param text is null or empty", NXAPI_LOG_ERROR).size(), 2u);
  EXPECT_EQ(log_.Matching("Can't open file /nonexistent/text.txt", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(NXAPI_ReadySynthesize(nullptr, "x", -1, 0, -1), NXAPI_INVALID_PARAM_ERROR);
}

TEST_F(Request, TakesTextFromTheCallerOrAFileAndLoadsTheEngineOnDemand) {
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  // The engine is unloaded first, so the request itself has to load it, and bLoaded records that
  // it was loaded on demand.
  ASSERT_EQ(NXAPI_UnloadEngine(engine_), 0);
  // With len 5 only the first five bytes of "Hello there" are taken. pText is compared over
  // nTextLen bytes, and 3200 is stored as nUserSize.
  ASSERT_EQ(NXAPI_ReadySynthesize(handle_, "Hello there", 5, 0, 3200), 0);
  EXPECT_EQ(engine_->bLoaded, NXAPI_ENGINE_LOADED_ON_DEMAND);
  EXPECT_EQ(std::string(handle_->pText, handle_->nTextLen), "Hello");
  EXPECT_EQ(handle_->nUserSize, 3200);
  EXPECT_EQ(handle_->nLastSentenceEnd, -1);

  const fs::path file = scratch_.Write("text.txt", "from a file.");
  // With NXAPI_TEXT_FILE the text argument is a path, and the file's contents become the request
  // text.
  ASSERT_EQ(Ready(file.string().c_str(), -1, NXAPI_TEXT_FILE), 0);
  EXPECT_EQ(std::string(handle_->pText, handle_->nTextLen), "from a file.");
  EXPECT_EQ(handle_->nTextType, NXAPI_TEXT_FILE);
}

TEST_F(Request, ConverterFailuresReachTheCaller) {
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, engine_), 0);
  // The fake converter refuses every conversion with -1.
  EXPECT_EQ(Ready("Hello", -1, NXAPI_TEXT_UTF8), -1);
  EXPECT_EQ(log_.Matching("conv error - -1", NXAPI_LOG_ERROR).size(), 1u);
  // The failed conversion still records which converter kind was picked for UTF-8 input.
  EXPECT_EQ(handle_->nConvKind, NX_CONV_UTF8);
  EXPECT_EQ(Ready("Hello", -1, 0), 0) << "text already in the engine's code page needs no converter";
}

TEST_F(Request, OutputFileIsCheckedWithoutHarmingAnExistingFile) {
  const fs::path existing = scratch_.Write("keep.wav", "precious");
  // Setting an existing file as output must leave its contents as they were, which the read-back
  // below confirms.
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, existing.string().c_str(), 5), 0);
  EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_FILE);
  EXPECT_STREQ(handle_->szOutputFile, existing.string().c_str());
  std::ifstream kept(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");

  const fs::path fresh = scratch_.path() / "new.wav";
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, fresh.string().c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(fresh)) << "the probe file is removed again";

  // A 300-character file name under the scratch folder, longer than the setter accepts.
  const std::string too_long = (scratch_.path() / std::string(300, 'f')).string();
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, "", 5), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, fresh.string().c_str(), 9), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, "/nonexistent/dir/out.wav", 5), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetOutputFile(handle_, too_long.c_str(), 5), NXAPI_INVALID_PARAM_ERROR);
  // None of the four refusals above, covering an empty path, the value 9, a missing folder and an
  // overlong name, replaces the path from the last accepted call.
  EXPECT_STREQ(handle_->szOutputFile, fresh.string().c_str()) << "a refused path changes nothing";
  // A 0xff byte can never occur in UTF-8, so the UTF-8 variant refuses the name before using it.
  EXPECT_EQ(NXAPI_SetOutputFile_UTF8(handle_, "bad\xff.wav", -1, 5), NXAPI_INVALID_PARAM_ERROR);
  const std::string utf8 = (scratch_.path() / "caf\xc3\xa9.wav").string();
  // A name with a valid two-byte UTF-8 sequence is accepted, and szOutputFile holds exactly the
  // same bytes.
  EXPECT_EQ(NXAPI_SetOutputFile_UTF8(handle_, utf8.c_str(), static_cast<int>(utf8.size()), 5), 0);
  EXPECT_STREQ(handle_->szOutputFile, utf8.c_str());
}

TEST_F(Request, BufferOutputStoresFormatAndBlockSize) {
  EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_BUFFER);
  EXPECT_EQ(handle_->nOutputBlockSize, 3200);
  // A refused format does more than fail: it resets the output type to NXAPI_OUTPUT_NONE and the
  // block size to -1, so the buffer setup just made is gone.
  EXPECT_EQ(NXAPI_SetOutputBufferEx(handle_, 9, 3200), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(handle_->OutputType, NXAPI_OUTPUT_NONE);
  EXPECT_EQ(handle_->nOutputBlockSize, -1);
  EXPECT_EQ(NXAPI_SetOutputBuffer(nullptr, 0), NXAPI_INVALID_PARAM_ERROR);
}

// The ids are kept in a global because RecordEvent is a plain function with no user data; the test
// clears it before raising events.
std::vector<int> g_events;
void RecordEvent(VOICE_INFO*, int id, EVENT_PARAM*) { g_events.push_back(id); }

TEST_F(Request, EventsReachTheCallbackButFileOutputHearsNoSyncEvents) {
  // A null handle, a null callback and a mask of -1 are each refused.
  EXPECT_EQ(NXAPI_SetEvent(nullptr, RecordEvent, 0xFFFF), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetEvent(handle_, nullptr, 0xFFFF), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_SetEvent(handle_, RecordEvent, -1), NXAPI_INVALID_PARAM_ERROR);
  ASSERT_EQ(NXAPI_SetEvent(handle_, RecordEvent, AUDIO_EVENT_WORD | AUDIO_EVENT_SYNTH_END), 0);

  g_events.clear();
  nxapi_raise_event(handle_, AUDIO_EVENT_WORD, 0);
  nxapi_raise_event(handle_, AUDIO_EVENT_SENTENCE, 0);  // not in the mask
  // After the switch to file output the second WORD event is dropped while SYNTH_END still
  // arrives. SENTENCE was already filtered out by the mask, so only two ids are recorded.
  handle_->OutputType = NXAPI_OUTPUT_FILE;
  nxapi_raise_event(handle_, AUDIO_EVENT_WORD, 0);
  nxapi_raise_event(handle_, AUDIO_EVENT_SYNTH_END, 0);
  EXPECT_EQ(g_events, (std::vector<int>{AUDIO_EVENT_WORD, AUDIO_EVENT_SYNTH_END}));
}

TEST(VoiceList, SegmentKindsFollowElementAndTypeCode) {
  struct Case {
    const char* element;
    int type;
    int kind;
  };
  // The element name must match exactly: "prompts" with the code 7, which gives a number prompt
  // for "prompt", still yields plain text, and so does a null element.
  const Case cases[] = {
      {"prompt", 7, NX_ITEM_PROMPT_NUMBER}, {"prompt", 8, NX_ITEM_PROMPT_NAME}, {"prompt", 5, NX_ITEM_SKIP},
      {"prompt", 2, NX_ITEM_BACKGROUND},   {"prompt", 0, NX_ITEM_AUDIO_FILE},   {"audio", 5, NX_ITEM_SKIP},
      {"audio", 2, NX_ITEM_BACKGROUND},    {"audio", 9, NX_ITEM_AUDIO_FILE},    {"anna_effect3", 4, NX_ITEM_EFFECT_TEXT},
      {"voice", 4, NX_ITEM_SILENT_TEXT},   {"voice", 0, NX_ITEM_TEXT},          {nullptr, 0, NX_ITEM_TEXT},
      {"prompts", 7, NX_ITEM_TEXT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckLevelProcess(0, 1, c.element, c.type), c.kind) << (c.element ? c.element : "(null)") << " " << c.type;
  }
}

TEST(VoiceList, ItemsAreAppendedAtTheTailAndTakenFromTheHead) {
  VOICE_INFO voice{};
  // With nDictSlot at -1 each new item copies nDictIdx from the handle, which is 4 here.
  voice.nDictSlot = -1;
  voice.nDictIdx = 4;
  // Items are appended at the tail, so "first" is still the head after "second" is added.
  AddVoiceToVoiceList(&voice, nxapi_new_text_item(&voice, "first", 5));
  AddVoiceToVoiceList(&voice, nxapi_new_text_item(&voice, "second", 6));
  ASSERT_NE(voice.pVoiceList, nullptr);
  EXPECT_STREQ(voice.pVoiceList->pText, "first");
  EXPECT_EQ(voice.pVoiceList->nDictIdx, 4) << "no per-request slot: the handle's default";
  // Removing from the head makes "second" the new head.
  DeleteVoiceFromVoiceList(&voice);
  EXPECT_STREQ(voice.pVoiceList->pText, "second");
  // Clearing empties the whole list and sets the head back to null.
  nxapi_clear_voice_list(&voice);
  EXPECT_EQ(voice.pVoiceList, nullptr);
  DeleteVoiceFromVoiceList(&voice);  // an empty list stays empty
}

}  // namespace
}  // namespace lorvane::test

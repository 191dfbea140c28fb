// GPC objects through the SDK with the tone voice: analysis into objects,
// block-by-block synthesis on the handle's block counter, the object calls
// by name, and every refusal with its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Runs the GPC object calls against the tone voice that the fixture installs. SetUp places the
// converter library, initialises the SDK and opens a tone handle, which TearDown releases. Analyse
// turns text into one object; Synthesize pulls that object's blocks one by one until the call
// answers 0; Pulled renders the same text through the pull API so SoundsLikeThePullRequest can
// compare the two, allowing for the end pause. Synthesis depends on the handle's nPullSequence
// counter, so a test sets it back to 0, directly or by opening the pull API, before synthesizing
// an object again. kText is 29 bytes, the count the analysis must report.
constexpr char kText[] = "Hello big world. And goodbye.";
// A tenth of a second of two-byte samples at 22050 Hz: 22050 * 2 / 10. The 48000 Hz test below
// expects 9600 by the same rule.
constexpr int kToneFrameBytes = 4410;

class GpcTest : public SdkTest {
 protected:
  void SetUp() override {
    // Copied into the work folder before NXAPI_Init runs; later tests show UTF-8 analysis failing
    // with -24 once the converter is marked unlinked.
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
  }
  void TearDown() override { NXAPI_ReleaseHandle(handle_); }

  void* Analyse(const char* text) {
    void* object = nullptr;
    int count1 = -1, count2 = -1;
    // The analysis returns 1, and count2 must equal the text's length in bytes.
    EXPECT_EQ(NXAPI_TextToGPC(handle_, text, -1, 0, &count1, &count2, &object), 1);
    EXPECT_EQ(count2, static_cast<int>(std::strlen(text)));
    return object;
  }

  // Every block of the object until the call answers 0.
  std::vector<char> Synthesize(void* object) {
    std::vector<char> audio;
    // The 10000-block cap ends the loop if the call never answers 0; a non-positive answer must
    // also leave block null.
    for (int blocks = 0; blocks < 10000; ++blocks) {
      void* block = nullptr;
      const int n = NXAPI_GPCToBuffer(handle_, kText, -1, 0, object, &block, 0);
      EXPECT_GE(n, 0);
      if (n <= 0) {
        EXPECT_EQ(block, nullptr);
        break;
      }
      EXPECT_LE(n, handle_->nGpcFrameSize);
      audio.insert(audio.end(), static_cast<char*>(block), static_cast<char*>(block) + n);
      NXAPI_FreeBuffer(block);
    }
    return audio;
  }

  // What the pull API gives for the text as one block.
  std::vector<char> Pulled(const char* text) {
    // Output buffer size 0 is set before opening; the test expects the whole text to come back
    // from a single GetBuffer.
    EXPECT_EQ(NXAPI_SetOutputBuffer(handle_, 0), 0);
    EXPECT_EQ(NXAPI_BufferOpen(handle_, text, -1, 0, 0), 0);
    void* block = nullptr;
    const int n = NXAPI_GetBuffer(handle_, &block);
    EXPECT_GT(n, 0);
    std::vector<char> audio(static_cast<char*>(block), static_cast<char*>(block) + std::max(n, 0));
    NXAPI_FreeBuffer(block);
    EXPECT_EQ(NXAPI_BufferClose(handle_), 0);
    return audio;
  }

  // A request ends with the handle's end pause of silence, which the SDK
  // adds after the engine's audio; an object gives the engine's audio.
  ::testing::AssertionResult SoundsLikeThePullRequest(const std::vector<char>& fromObject, int rate) {
    const std::vector<char> plain = Pulled(kText);
    // Milliseconds to bytes: nEndPause * rate / 1000 samples at two bytes each, so a 200 ms pause
    // at 22050 Hz would be 4410 samples, 8820 bytes.
    const size_t endPause = static_cast<size_t>(handle_->nEndPause) * rate / 1000 * 2;
    // The object's audio must be a prefix of the pulled audio, longer by exactly the end pause,
    // and that tail must be all zero bytes.
    if (fromObject.empty() || plain.size() != fromObject.size() + endPause) {
      return ::testing::AssertionFailure() << fromObject.size() << " bytes against " << plain.size();
    }
    if (!std::equal(fromObject.begin(), fromObject.end(), plain.begin())) {
      return ::testing::AssertionFailure() << "the audio differs";
    }
    if (!std::all_of(plain.begin() + fromObject.size(), plain.end(), [](char byte) { return byte == 0; })) {
      return ::testing::AssertionFailure() << "the request's end is not silence";
    }
    return ::testing::AssertionSuccess();
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
};

TEST_F(GpcTest, AnObjectSoundsExactlyLikeItsText) {
  void* object = Analyse(kText);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(handle_->pText, nullptr) << "the analysis leaves no text on the handle";
  const std::vector<char> fromObject = Synthesize(object);
  EXPECT_EQ(handle_->nGpcFrameSize, kToneFrameBytes);
  EXPECT_TRUE(SoundsLikeThePullRequest(fromObject, 22050));
  EXPECT_EQ(NXAPI_FreeGPC(handle_, object), 0);
}

TEST_F(GpcTest, SynthesisFollowsTheHandlesBlockCounter) {
  void* object = Analyse(kText);
  EXPECT_EQ(handle_->nPullSequence, 0);
  const std::vector<char> first = Synthesize(object);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(handle_->nPullSequence, 2);
  // The counter stays: a second synthesis continues the ended object.
  EXPECT_TRUE(Synthesize(object).empty());
  // Opening the pull API starts the counter again, and with it the object.
  Pulled("Reset.");
  EXPECT_EQ(handle_->nPullSequence, 0);
  EXPECT_EQ(Synthesize(object), first);
  EXPECT_EQ(NXAPI_FreeGPC(handle_, object), 0);
}

TEST_F(GpcTest, AHandleThatChangesItsEngineSizesBlocksByTheNewOne) {
  void* object = Analyse(kText);
  const std::vector<char> slow = Synthesize(object);
  ASSERT_FALSE(slow.empty());
  EXPECT_EQ(NXAPI_FreeGPC(handle_, object), 0);

  // The same engine at 48000 Hz: frames of 9600 bytes.
  const fs::path root = InstallToneEngine(scratch_.path(), "tone48");
  // The rate written here is what makes the frame 9600 bytes: 48000 * 2 / 10.
  std::ofstream(root / "tone.ini") << "rate=48000\n";
  ENGINE_INFO* fast = AddToneEngineInfo("tone48", root, "f48");
  ASSERT_NE(fast, nullptr);
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, fast), 0);
  void* fastObject = Analyse(kText);
  ASSERT_NE(fastObject, nullptr);
  const std::vector<char> audio = Synthesize(fastObject);
  EXPECT_EQ(handle_->nGpcFrameSize, 9600);
  // The same text, so the same length in time.
  EXPECT_NEAR(static_cast<double>(audio.size()) / 48000, static_cast<double>(slow.size()) / 22050, 0.01);
  EXPECT_EQ(NXAPI_FreeGPC(handle_, fastObject), 0);
}

TEST_F(GpcTest, ObjectsChangeTravelThroughFilesAndCopyIndependently) {
  void* object = Analyse(kText);
  const std::vector<char> original = Synthesize(object);
  // The counter belongs to the handle, not the object, so it is reset before a different object is
  // synthesized.
  handle_->nPullSequence = 0;

  int result = -99;
  int word = 1, ms = 400;
  // Word 1 of kText is "big", bytes 6 to 9 counted from 0, and a 400 ms pause at 22050 Hz is 8820
  // samples, as GetGPC reports below.
  void* changed = NXAPI_ChangeGPC(handle_, &result, object, &word, &ms, nullptr, 0);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(result, 0);
  int start = -1, end = -1, samples = -1;
  EXPECT_EQ(NXAPI_GetGPC(handle_, changed, nullptr, nullptr, nullptr, &word, &start, &end, &samples), 0);
  EXPECT_EQ((std::vector<int>{start, end, samples}), (std::vector<int>{6, 9, 22050 * 400 / 1000}));

  const std::string path = (scratch_.path() / "changed.gpc").string();
  EXPECT_EQ(NXAPI_WriteGPCToFile(handle_, changed, path.c_str()), 0);
  // The object read back from the file must synthesize exactly like the changed object written to
  // it.
  void* loaded = NXAPI_LoadGPCFromFile(handle_, path.c_str());
  ASSERT_NE(loaded, nullptr);
  const std::vector<char> changedAudio = Synthesize(changed);
  handle_->nPullSequence = 0;
  EXPECT_EQ(Synthesize(loaded), changedAudio);
  EXPECT_NE(changedAudio, original);

  void* clone = NXAPI_CloneGPC(handle_, object);
  ASSERT_NE(clone, nullptr);
  // Copies loaded into the clone, so the clone now sounds like the changed object while the
  // original object is unaffected.
  EXPECT_EQ(NXAPI_CopyGPC(handle_, loaded, clone), 0);
  handle_->nPullSequence = 0;
  EXPECT_EQ(Synthesize(clone), changedAudio);
  handle_->nPullSequence = 0;
  EXPECT_EQ(Synthesize(object), original) << "copying into the clone left its source alone";

  // Allocated but never analysed or synthesized; it is only freed with the others.
  void* fresh = NXAPI_AllocGPC(handle_, 8, 64, const_cast<char*>("unanalysed"));
  ASSERT_NE(fresh, nullptr);
  for (void* each : {object, changed, loaded, clone, fresh}) EXPECT_EQ(NXAPI_FreeGPC(handle_, each), 0);
}

TEST_F(GpcTest, TheArrayFormHandsOutOneEntryAndFreesEverything) {
  int* counts1 = nullptr;
  int* counts2 = nullptr;
  void** objects = nullptr;
  ASSERT_EQ(NXAPI_TextToGPCEX(handle_, kText, -1, 0, &counts1, &counts2, &objects), 1);
  ASSERT_NE(objects, nullptr);
  EXPECT_NE(objects[0], nullptr);
  EXPECT_EQ(counts2[0], static_cast<int>(std::strlen(kText)));
  // The entry after the single object holds zero in both count arrays.
  EXPECT_EQ((std::vector<int>{counts1[1], counts2[1]}), (std::vector<int>{0, 0}));
  // Count 1 frees the object and all three arrays, and nulls the caller's pointers.
  EXPECT_EQ(NXAPI_FreeGPCEX(handle_, 1, &objects, &counts1, &counts2), 0);
  EXPECT_EQ((std::vector<void*>{objects, counts1, counts2}), (std::vector<void*>{nullptr, nullptr, nullptr}));

  ASSERT_EQ(NXAPI_TextToGPCEX(handle_, kText, -1, 0, &counts1, &counts2, &objects), 1);
  void* kept = objects[0];
  // With count 0 only the arrays are freed, so the object taken out beforehand has to be freed on
  // its own.
  EXPECT_EQ(NXAPI_FreeGPCEX(handle_, 0, &objects, &counts1, &counts2), 0) << "count 0 frees the arrays only";
  EXPECT_EQ(objects, nullptr);
  EXPECT_EQ(NXAPI_FreeGPC(handle_, kept), 0) << "the object outlived its array";
  // A text the engine refuses leaves nothing to release.
  const std::string tooLong(1000001, 'a');
  EXPECT_EQ(NXAPI_TextToGPCEX(handle_, tooLong.c_str(), -1, 0, &counts1, &counts2, &objects), -2);
  EXPECT_EQ((std::vector<void*>{objects, counts1, counts2}), (std::vector<void*>{nullptr, nullptr, nullptr}));
  EXPECT_EQ(handle_->pText, nullptr);
}

TEST_F(GpcTest, EveryRefusalHasItsCode) {
  void* object = Analyse(kText);
  void* out = nullptr;
  int count1 = -1, count2 = -1;
  struct Refusal {
    const char* what;
    int result;
    int expected;
  };
  // Called before the table so the later calls in it cannot overwrite count2; it shows the size
  // counts are filled even when the object pointer is null.
  const int nullObject = NXAPI_TextToGPC(handle_, kText, -1, 0, &count1, &count2, nullptr);
  const int afterSizeCall = count2;
  // A braced list evaluates its elements in order, so each global error code is read right after
  // the call it belongs to.
  const Refusal refusals[] = {
      {"null voice", NXAPI_TextToGPC(nullptr, kText, -1, 0, &count1, &count2, &out), -1},
      {"null voice, global", NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, -1},
      {"null voice, copy", NXAPI_CopyGPC(nullptr, object, object), -1},
      {"null voice, free array", NXAPI_FreeGPCEX(nullptr, 0, nullptr, nullptr, nullptr), -1},
      {"SSML", NXAPI_TextToGPC(handle_, "<speak>hi</speak>", -1, 0x80, &count1, &count2, &out), -1},
      {"empty text", NXAPI_TextToGPC(handle_, "", -1, 0, &count1, &count2, &out), -1},
      {"len 0", NXAPI_TextToGPC(handle_, kText, 0, 0, &count1, &count2, &out), -1},
      {"len -2", NXAPI_TextToGPC(handle_, kText, -2, 0, &count1, &count2, &out), -1},
      {"len past a zero byte", NXAPI_TextToGPC(handle_, "ab\0cd", 5, 0, &count1, &count2, &out), -1},
      {"SSML synthesis", NXAPI_GPCToBuffer(handle_, "<speak/>", -1, 0x80, object, &out, 0), -1},
      {"synthesis without block", NXAPI_GPCToBuffer(handle_, kText, -1, 0, object, nullptr, 0), -1},
      {"null object argument", nullObject, -7},
      {"size call ran before it", afterSizeCall, static_cast<int>(std::strlen(kText))},
      {"engine refuses GetGPC",
       NXAPI_GetGPC(handle_, &count1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -2},
      {"engine cannot write", NXAPI_WriteGPCToFile(handle_, object, "/no/such/folder/x.gpc"), -2},
      {"copy into a non-object", NXAPI_CopyGPC(handle_, object, &count1), -1},
      {"copy's code is the global error", NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, -1},
      {"free a non-object", NXAPI_FreeGPC(handle_, &count1), -1},
  };
  for (const Refusal& refusal : refusals) EXPECT_EQ(refusal.result, refusal.expected) << refusal.what;
  EXPECT_EQ(out, nullptr);

  // Each of these gives no object: a null handle, cloning something that is not an object, a
  // missing file, and a negative first size.
  const std::vector<void*> nullObjects = {
      NXAPI_AllocGPC(nullptr, 1, 1, nullptr),
      NXAPI_CloneGPC(handle_, &count1),
      NXAPI_LoadGPCFromFile(handle_, (scratch_.path() / "missing.gpc").string().c_str()),
      NXAPI_AllocGPC(handle_, -1, 1, nullptr),
  };
  for (void* each : nullObjects) EXPECT_EQ(each, nullptr);

  // ChangeGPC hands on the engine's result even without an object.
  int result = 99;
  int word = 42, ms = 10;
  // kText has five words, so word 42 gives the engine nothing to change; result moves from 99 to
  // -1.
  EXPECT_EQ(NXAPI_ChangeGPC(handle_, &result, object, &word, &ms, nullptr, 0), nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(NXAPI_FreeGPC(handle_, object), 0);
}

TEST_F(GpcTest, VoicesThatCannotAnalyseAreRefused) {
  void* object = Analyse(kText);
  void* out = nullptr;
  int count1 = 0, count2 = 0;
  // A qw voice takes no text operation, and keeps no text.
  engine_->nCodePage = 30000;
  EXPECT_EQ(NXAPI_TextToGPC(handle_, kText, -1, 2, &count1, &count2, &out), -10);
  EXPECT_EQ(handle_->pText, nullptr);
  EXPECT_EQ(NXAPI_GPCToBuffer(handle_, kText, -1, 2, object, &out, 0), -10);
  // The code page is set back before the converter case, so each refusal has a single cause.
  engine_->nCodePage = 1252;
  // UTF-8 needs the converter.
  g_NXAPIDll.nxconv.bLinked = 0;
  EXPECT_EQ(NXAPI_TextToGPC(handle_, kText, -1, 2, &count1, &count2, &out), -24);
  EXPECT_EQ(NXAPI_GPCToBuffer(handle_, kText, -1, 2, object, &out, 0), -24);
  g_NXAPIDll.nxconv.bLinked = 1;
  EXPECT_EQ(NXAPI_FreeGPC(handle_, object), 0);

  // A handle without an engine.
  VOICE_INFO* bare = NXAPI_CreateHandle();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(NXAPI_TextToGPC(bare, kText, -1, 0, &count1, &count2, &out), -10);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(bare)->nErrorCode, -10);
  EXPECT_EQ(NXAPI_CloneGPC(bare, object), nullptr);
  EXPECT_EQ(NXAPI_FreeGPCEX(bare, 0, nullptr, nullptr, nullptr), -10);
  NXAPI_ReleaseHandle(bare);
}

}  // namespace
}  // namespace lorvane::test

// The native interface on buffers: handles opened, used and closed, the
// argument and state errors, counted initialization, and what a caller may
// rewrite in a handle between calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "test_effect_library_support.h"

namespace nxeffect::test {
namespace {

constexpr float kRate = 16000.0f;

TEST(EffectHandles, PresetZeroOnPcmReturnsTheInputUnchanged) {
  LibraryUser user;
  ScopedHandle handle(0, kRate, VEAPI_ENCODING_PCM16);
  ASSERT_NE(handle.get(), nullptr);
  EXPECT_EQ(errno, 0);
  const std::vector<int16_t> input = TestSignal(1601);
  EXPECT_EQ(handle.Process(input), input);
  EXPECT_EQ(handle->input, input.data());
  EXPECT_EQ(handle->inputLength, 3202);

  // Input at an odd address is read as well as aligned input.
  std::vector<uint8_t> shifted(input.size() * 2 + 1);
  std::memcpy(shifted.data() + 1, input.data(), input.size() * 2);
  const std::vector<uint8_t> output = handle.Process(shifted.data() + 1, static_cast<int32_t>(input.size() * 2));
  EXPECT_EQ(SamplesOf(output.data(), static_cast<int32_t>(output.size())), input);
}

TEST(EffectHandles, OpenRefusesBadArgumentsAndAnUninitializedLibrary) {
  EXPECT_EQ(VEAPI_OPEN(0, kRate, 0), nullptr);
  EXPECT_EQ(errno, 2) << "not initialized";

  LibraryUser user;
  struct Case {
    int32_t preset;
    float rate;
    int32_t encoding;
  };
  const Case cases[] = {
      {14, kRate, 0},
      {-1, kRate, 0},
      {0, kRate, 5},
      {0, kRate, -1},
      {0, 0.0f, 0},
      {0, -8000.0f, 0},
      {0, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(testing::Message() << bad.preset << " " << bad.rate << " " << bad.encoding);
    errno = 0;
    EXPECT_EQ(VEAPI_OPEN(bad.preset, bad.rate, bad.encoding), nullptr);
    EXPECT_EQ(errno, 22);
  }
}

TEST(EffectHandles, TheTableHoldsOneThousandTwentyFourHandles) {
  LibraryUser user;
  std::vector<VEAPI_HANDLE*> handles;
  for (int i = 0; i < VEAPI_MAX_HANDLES; ++i) {
    handles.push_back(VEAPI_OPEN(i % VEAPI_PRESET_COUNT, kRate, i % VEAPI_ENCODING_COUNT));
    ASSERT_NE(handles.back(), nullptr) << i;
    EXPECT_EQ(handles.back()->contextIndex, i);
  }
  EXPECT_EQ(VEAPI_OPEN(0, kRate, 0), nullptr);
  EXPECT_EQ(errno, 10);

  // A closed handle is free for the next open.
  ASSERT_EQ(VEAPI_CLOSE(handles[500]), 0);
  VEAPI_HANDLE* again = VEAPI_OPEN(0, kRate, 0);
  EXPECT_EQ(again, handles[500]);
  for (VEAPI_HANDLE* handle : handles) EXPECT_EQ(VEAPI_CLOSE(handle), 0);
}

TEST(EffectHandles, BufferAndCloseReportBadArgumentsAndClosedHandles) {
  LibraryUser user;
  VEAPI_HANDLE* handle = VEAPI_OPEN(0, kRate, 0);
  ASSERT_NE(handle, nullptr);
  const int16_t samples[4] = {1, 2, 3, 4};
  int32_t length = 0;
  VEAPI_HANDLE foreign{};
  struct Case {
    const char* what;
    VEAPI_HANDLE* handle;
    const void* input;
    int32_t length;
    int32_t* outputLength;
  };
  const Case cases[] = {
      {"null handle", nullptr, samples, 8, &length},    {"null input", handle, nullptr, 8, &length},
      {"empty input", handle, samples, 0, &length},     {"negative length", handle, samples, -2, &length},
      {"null length out", handle, samples, 8, nullptr}, {"not our handle", &foreign, samples, 8, &length},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.what);
    errno = 0;
    EXPECT_EQ(VEAPI_BUFFER(bad.handle, bad.input, bad.length, bad.outputLength), nullptr);
    EXPECT_EQ(errno, 22);
  }
  EXPECT_EQ(VEAPI_CLOSE(nullptr), -1);
  EXPECT_EQ(errno, 22);

  ASSERT_EQ(VEAPI_CLOSE(handle), 0);
  EXPECT_EQ(VEAPI_BUFFER(handle, samples, 8, &length), nullptr);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(VEAPI_CLOSE(handle), -1);
  EXPECT_EQ(errno, 2);
}

// The in-use flag is only a mirror: a caller's write to it neither opens a
// closed handle nor frees an open one.
TEST(EffectHandles, AWrittenInUseFlagNeitherOpensNorFreesAHandle) {
  LibraryUser user;
  const std::vector<int16_t> input = TestSignal(400);
  int32_t length = 0;
  VEAPI_HANDLE* closed = VEAPI_OPEN(3, kRate, 0);
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(VEAPI_CLOSE(closed), 0);
  closed->inUse = 1;
  EXPECT_EQ(VEAPI_BUFFER(closed, input.data(), 800, &length), nullptr);
  EXPECT_EQ(errno, 2);
  closed->inUse = 0;

  ScopedHandle open(3, kRate, 0);
  ASSERT_NE(open.get(), nullptr);
  open->inUse = 0;
  ScopedHandle next(0, kRate, 0);
  EXPECT_NE(next.get(), open.get());
  EXPECT_FALSE(open.Process(input).empty());
}

// A new open starts from the preset alone, whatever the last user of the
// same handle left in it.
TEST(EffectHandles, OpenResetsEverySettingOfAReusedHandle) {
  LibraryUser user;
  VEAPI_HANDLE* first = VEAPI_OPEN(12, 8000.0f, VEAPI_ENCODING_MULAW);
  ASSERT_NE(first, nullptr);
  first->reverbFactor = 0.5f;
  first->echoType = 3;
  first->tremoloType = 1;
  first->customEchoDelay = 100;
  first->customFeedbackEchoGain = 40;
  first->customVibratoDepth = 4;
  first->customTremoloRate = 2.0f;
  ASSERT_EQ(VEAPI_CLOSE(first), 0);

  VEAPI_HANDLE* second = VEAPI_OPEN(9, kRate, VEAPI_ENCODING_PCM16);
  ASSERT_EQ(second, first);
  VEAPI_HANDLE expected{};
  expected.inUse = 1;
  expected.pitchFactor = 1.0f;
  expected.durationFactor = 1.0f;
  expected.samplingRate = kRate;
  expected.sweptDelayType = 1;
  expected.contextIndex = second->contextIndex;
  EXPECT_EQ(std::memcmp(second, &expected, sizeof expected), 0);
  VEAPI_CLOSE(second);
}

TEST(EffectHandles, FieldsWrittenBetweenCallsAreClampedOrSwitchTheirStage) {
  LibraryUser user;
  ScopedHandle handle(0, kRate, 0);
  ASSERT_NE(handle.get(), nullptr);
  const std::vector<int16_t> input = TestSignal(800);

  handle->pitchFactor = 3.0f;
  handle.Process(input);
  EXPECT_EQ(handle->pitchFactor, 2.0f);
  handle->pitchFactor = 0.1f;
  handle.Process(input);
  EXPECT_EQ(handle->pitchFactor, 0.5f);

  handle->pitchFactor = 1.0f;
  handle->customTremoloRate = 4.0f;
  handle.Process(input);
  EXPECT_EQ(handle->tremoloType, 2);
  EXPECT_EQ(handle->customTremoloFloor, 0.0f);

  // An encoding or rate no call can work with is refused, not used.
  handle->encoding = 7;
  int32_t length = 0;
  EXPECT_EQ(VEAPI_BUFFER(handle.get(), input.data(), 1600, &length), nullptr);
  EXPECT_EQ(errno, 22);
  handle->encoding = VEAPI_ENCODING_PCM16;
  handle->samplingRate = 0.0f;
  EXPECT_EQ(VEAPI_BUFFER(handle.get(), input.data(), 1600, &length), nullptr);
  EXPECT_EQ(errno, 22);
  handle->samplingRate = kRate;

  // An output longer than a call can hand out is refused; the handle lives on.
  handle->durationFactor = 1e9f;
  EXPECT_EQ(VEAPI_BUFFER(handle.get(), input.data(), 1600, &length), nullptr);
  EXPECT_EQ(errno, 12);
  handle->durationFactor = 1.0f;
  EXPECT_EQ(handle.Process(input).size(), input.size());
}

// An encoding switched on an open handle builds the table it needs then.
TEST(EffectHandles, EncodingRewrittenBetweenCallsIsHonoured) {
  LibraryUser user;
  ScopedHandle handle(0, 8000.0f, VEAPI_ENCODING_PCM16);
  ASSERT_NE(handle.get(), nullptr);
  handle->encoding = VEAPI_ENCODING_MULAW;
  const uint8_t codes[] = {0x00, 0x12, 0x80, 0xA7, 0xFF};
  EXPECT_EQ(handle.Process(codes, sizeof codes), std::vector<uint8_t>(codes, codes + sizeof codes));
}

// Every init adds a user and every exit removes one; the handles close
// only when the last user goes.
TEST(EffectHandles, InitializationIsCountedAndTheLastExitClosesEverything) {
  VEAPI_INIT();
  VEAPI_INIT();
  VEAPI_HANDLE* handle = VEAPI_OPEN(3, kRate, 0);
  ASSERT_NE(handle, nullptr);
  const std::vector<int16_t> input = TestSignal(400);
  int32_t length = 0;

  VEAPI_EXIT();
  EXPECT_NE(VEAPI_BUFFER(handle, input.data(), 800, &length), nullptr) << "errno " << errno;

  VEAPI_EXIT();
  EXPECT_EQ(VEAPI_BUFFER(handle, input.data(), 800, &length), nullptr);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(VEAPI_OPEN(0, kRate, 0), nullptr);
  EXPECT_EQ(errno, 2);
  VEAPI_EXIT();  // one exit too many changes nothing

  LibraryUser user;
  EXPECT_EQ(VEAPI_CLOSE(handle), -1) << "closed by the last exit";
  EXPECT_EQ(errno, 2);
}

}  // namespace
}  // namespace nxeffect::test

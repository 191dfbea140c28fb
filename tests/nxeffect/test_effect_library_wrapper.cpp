// The wrapper the SDK binds: buffers copied out through the caller's
// allocator, the version text, and handles of several voices used at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_effect_library_support.h"

namespace nxeffect::test {
namespace {

// Passed as an integer rate to every wrapper call below.
constexpr int32_t kRate = 16000;

std::atomic<int> g_allocations{0};
std::atomic<int> g_releases{0};
std::atomic<std::size_t> g_lastSize{0};

void* CountingMalloc(size_t size) {
  ++g_allocations;
  g_lastSize = size;
  return std::malloc(size);
}
void CountingFree(void* pointer) {
  ++g_releases;
  std::free(pointer);
}

// Resets the counters and installs only the malloc and free hooks; the destructor passes all nulls
// so later tests do not reach these counters.
class HooksInstalled {
 public:
  HooksInstalled() {
    g_allocations = g_releases = 0;
    NXEffect_SetExternalMemoryFunc(CountingMalloc, nullptr, nullptr, CountingFree);
  }
  ~HooksInstalled() { NXEffect_SetExternalMemoryFunc(nullptr, nullptr, nullptr, nullptr); }
};

// Copies the samples before handing the buffer back through NXEffect_Free, so the vector outlives
// the buffer.
std::vector<int16_t> TakeOutput(char* output, int length) {
  std::vector<int16_t> samples = SamplesOf(output, length);
  NXEffect_Free(output);
  return samples;
}

TEST(EffectWrapper, BuffersComeFromTheCallersAllocatorAndGoBackToIt) {
  HooksInstalled hooks;
  const std::vector<int16_t> input = TestSignal(800);
  const auto length = static_cast<int32_t>(input.size() * sizeof(int16_t));

  void* handle = NXEffect_Open(0, kRate);
  ASSERT_NE(handle, nullptr);
  char* output = nullptr;
  // Preset 0 gives back as many bytes as it took in, in one allocation from the hook.
  ASSERT_EQ(NXEffect_GetBuffer(handle, input.data(), length, &output), length);
  EXPECT_EQ(g_allocations, 1);
  // The request is 10 bytes longer than the output: 800 samples are 1600 bytes, so 1610 are asked
  // for.
  EXPECT_EQ(g_lastSize, static_cast<std::size_t>(length) + 10);
  EXPECT_EQ(TakeOutput(output, length), input);
  EXPECT_EQ(g_releases, 1);
  NXEffect_Close(handle);

  // The one-shot call opens, processes and closes internally, and its output comes from the hook
  // as well.
  ASSERT_EQ(NXEffect_ToEffect(0, kRate, input.data(), length, &output), length);
  EXPECT_EQ(g_allocations, 2);
  EXPECT_EQ(TakeOutput(output, length), input);
  EXPECT_EQ(g_releases, 2);
  // Freeing null does not reach the caller's free hook.
  NXEffect_Free(nullptr);
  EXPECT_EQ(g_releases, 2);
}

TEST(EffectWrapper, EmptyInputAndFailedProcessingHaveTheirOwnResults) {
  const int16_t samples[4] = {1, 2, 3, 4};
  char* output = nullptr;
  void* handle = NXEffect_Open(0, kRate);
  ASSERT_NE(handle, nullptr);
  // Missing input, zero or negative length and a missing output pointer give -501; an unknown
  // handle, preset 14 and rate 0 give -502.
  EXPECT_EQ(NXEffect_GetBuffer(handle, nullptr, 8, &output), -501);
  EXPECT_EQ(NXEffect_GetBuffer(handle, samples, 0, &output), -501);
  EXPECT_EQ(NXEffect_GetBuffer(handle, samples, 8, nullptr), -501);
  EXPECT_EQ(NXEffect_ToEffect(0, kRate, nullptr, 8, &output), -501);
  EXPECT_EQ(NXEffect_ToEffect(0, kRate, samples, -1, &output), -501);
  EXPECT_EQ(NXEffect_GetBuffer(nullptr, samples, 8, &output), -502);
  EXPECT_EQ(NXEffect_ToEffect(14, kRate, samples, 8, &output), -502);
  EXPECT_EQ(NXEffect_ToEffect(0, 0, samples, 8, &output), -502);
  // No failed call wrote through the output pointer.
  EXPECT_EQ(output, nullptr);
  NXEffect_Close(handle);
  EXPECT_EQ(NXEffect_GetBuffer(handle, samples, 8, &output), -502) << "closed";
  NXEffect_Close(handle);  // a second close does nothing
  NXEffect_Close(nullptr);
  EXPECT_EQ(NXEffect_Open(14, kRate), nullptr);

  // Every failed open and one-shot call gave back its hold on the library.
  EXPECT_EQ(VEAPI_OPEN(0, 8000.0f, 0), nullptr);
  EXPECT_EQ(errno, 2);
}

TEST(EffectWrapper, VersionFillsAtMostAHundredBytes) {
  char buffer[120];
  // The '#' fill shows which bytes the call wrote.
  std::memset(buffer, '#', sizeof buffer);
  const int written = NXEffect_GetVersion(buffer);
  EXPECT_EQ(written, static_cast<int>(std::strlen(buffer)));
  // rfind at position 0 tests that the text starts with the version, a comma and the test's own
  // compile date.
  EXPECT_EQ(std::string(buffer).rfind(std::string("4.5.0.14, ") + __DATE__, 0), 0u) << buffer;
  // Bytes from the end of the text up to 100 are cleared, and byte 100 keeps its '#'.
  for (int i = written; i < 100; ++i) EXPECT_EQ(buffer[i], '\0') << i;
  EXPECT_EQ(buffer[100], '#');
  EXPECT_EQ(NXEffect_GetVersion(nullptr), 0);
}

// Two voices speak with effects at once while a third voice's effects come
// and go: the third's closes must not end the first two's handles.
TEST(EffectWrapper, HandlesInUseSurviveOtherHandlesClosing) {
  constexpr int kBlocks = 60;
  const std::vector<int16_t> block = TestSignal(1600);
  const auto length = static_cast<int32_t>(block.size() * sizeof(int16_t));
  // Two presets are used so the expected output of a block depends on every block before it on the
  // same handle.
  const int presets[2] = {3, 7};  // feedback echo and vibrato carry state from block to block

  // What each voice's blocks must come out as, from a run on its own.
  std::vector<std::vector<int16_t>> expected[2];
  for (int voice = 0; voice < 2; ++voice) {
    void* handle = NXEffect_Open(presets[voice], kRate);
    ASSERT_NE(handle, nullptr);
    for (int i = 0; i < kBlocks; ++i) {
      char* output = nullptr;
      const int got = NXEffect_GetBuffer(handle, block.data(), length, &output);
      ASSERT_GT(got, 0);
      expected[voice].push_back(TakeOutput(output, got));
    }
    NXEffect_Close(handle);
  }

  void* handles[2] = {NXEffect_Open(presets[0], kRate), NXEffect_Open(presets[1], kRate)};
  ASSERT_NE(handles[0], nullptr);
  ASSERT_NE(handles[1], nullptr);
  std::atomic<int> voicesRunning{2};
  std::atomic<int> churns{0};
  std::vector<std::vector<int16_t>> actual[2];
  // Each voice writes only its own entry of actual, and the vectors are read only after join, so
  // no lock is needed.
  auto speak = [&](int voice) {
    for (int i = 0; i < kBlocks; ++i) {
      // Each block waits for one more open and close of the passing voice.
      while (churns.load() < i) std::this_thread::yield();
      char* output = nullptr;
      const int got = NXEffect_GetBuffer(handles[voice], block.data(), length, &output);
      // A failed block is kept as an empty vector, so the comparison names the block that failed.
      actual[voice].push_back(got > 0 ? TakeOutput(output, got) : std::vector<int16_t>{});
    }
    --voicesRunning;
  };
  std::thread first(speak, 0);
  std::thread second(speak, 1);
  // The passing voice keeps opening, using and closing a handle, plus a one-shot call, until both
  // voices have ended.
  while (voicesRunning.load() > 0) {
    void* passing = NXEffect_Open(9, kRate);
    char* output = nullptr;
    if (NXEffect_GetBuffer(passing, block.data(), length, &output) > 0) NXEffect_Free(output);
    NXEffect_Close(passing);
    if (NXEffect_ToEffect(5, kRate, block.data(), length, &output) > 0) NXEffect_Free(output);
    ++churns;
  }
  first.join();
  second.join();
  NXEffect_Close(handles[0]);
  NXEffect_Close(handles[1]);

  // Block i waits for i churns, so by the last block (59) at least 59 rounds have run.
  EXPECT_GE(churns.load(), kBlocks - 1);
  for (int voice = 0; voice < 2; ++voice) {
    SCOPED_TRACE(voice);
    ASSERT_EQ(actual[voice].size(), expected[voice].size());
    for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(actual[voice][i], expected[voice][i]) << "block " << i;
  }
}

}  // namespace
}  // namespace nxeffect::test

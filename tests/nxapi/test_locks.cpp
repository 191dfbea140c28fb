// The SDK's lock table: the nesting order it checks and guards before the
// table exists; and the effect module's calls, which take no SDK lock, so
// two voice handles' effects run side by side.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/nxapi_effect.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_memory.h"

namespace {

class LockTable : public ::testing::Test {
 protected:
  void SetUp() override { nxapi_locks_create(); }
  void TearDown() override { nxapi_locks_destroy(); }
};

TEST_F(LockTable, LocksTakenInTheirOrderAreNotReported) {
  const int before = nxapi_lock_order_violations();
  {
    NxapiLock thread(NXAPI_LOCK_THREAD);
    NxapiLock ssml(NXAPI_LOCK_SSML);
    NxapiLock list(NXAPI_LOCK_ENGINE_LIST);
    NxapiLock engine(NXAPI_LOCK_ENGINE);
    NxapiLock resampler(NXAPI_LOCK_RESAMPLER);
    // Re-entering a lock already held never waits, wherever it stands.
    NxapiLock again(NXAPI_LOCK_THREAD);
    EXPECT_TRUE(nxapi_lock_held(NXAPI_LOCK_THREAD));
    EXPECT_TRUE(nxapi_lock_held(NXAPI_LOCK_RESAMPLER));
  }
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_THREAD));
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_RESAMPLER));
  EXPECT_EQ(nxapi_lock_order_violations(), before);
}

void TakeThreadLockUnderEngineLock() {
  NxapiLock engine(NXAPI_LOCK_ENGINE);
  NxapiLock thread(NXAPI_LOCK_THREAD);
}

#if defined(NXAPI_LOCK_ORDER_FATAL)
TEST_F(LockTable, ALockTakenOutOfOrderStopsASanitizedBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TakeThreadLockUnderEngineLock(), "");
}
#else
TEST_F(LockTable, ALockTakenOutOfOrderIsReported) {
  const int before = nxapi_lock_order_violations();
  TakeThreadLockUnderEngineLock();
  EXPECT_EQ(nxapi_lock_order_violations(), before + 1);
}
#endif

TEST(LockTableLifetime, GuardsHoldNothingWhileTheTableDoesNotExist) {
  ASSERT_FALSE(nxapi_locks_exist());
  NxapiLock thread(NXAPI_LOCK_THREAD);
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_THREAD));
}

TEST(LockTableLifetime, CreatingTwiceKeepsOneTableAndExitDestroysIt) {
  nxapi_locks_create();
  nxapi_locks_create();
  EXPECT_TRUE(nxapi_locks_exist());
  nxapi_locks_destroy();
  EXPECT_FALSE(nxapi_locks_exist());
}

// An effect module whose buffer calls wait inside the module until a
// second call is inside too: two handles processed at once meet there,
// calls taken one after the other never do.
class Meeting {
 public:
  // True once `count` calls are inside together; false when the others did
  // not come (a lock kept them out).
  bool Arrive() {
    std::unique_lock lock(mutex_);
    ++inside_;
    arrived_.notify_all();
    return arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return inside_ >= kCount; });
  }

 private:
  static constexpr int kCount = 2;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int inside_ = 0;
};

Meeting* g_meeting = nullptr;

void* FakeOpen(int32_t preset, int32_t) { return new int32_t(preset); }

// Adds the handle's preset to every sample, so each caller can tell its own
// handle's output; waits at the meeting when one is set up.
int FakeGetBuffer(void* handle, const void* pcm, int32_t length, char** out) {
  const bool met = g_meeting == nullptr || g_meeting->Arrive();
  *out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
  const auto* in = static_cast<const int16_t*>(pcm);
  auto* shifted = reinterpret_cast<int16_t*>(*out);
  const int32_t preset = *static_cast<int32_t*>(handle);
  for (int32_t i = 0; i < length / 2; ++i) shifted[i] = static_cast<int16_t>(in[i] + preset);
  return met ? length : NXEFFECT_PROCESS_ERROR;
}

void FakeFree(void* buffer) { std::free(buffer); }

void FakeClose(void* handle) { delete static_cast<int32_t*>(handle); }

NXEFFECT_DLL FakeEffectModule() {
  NXEFFECT_DLL effect{};
  effect.bLinked = 1;
  effect.open = FakeOpen;
  effect.getBuffer = FakeGetBuffer;
  effect.free = FakeFree;
  effect.close = FakeClose;
  return effect;
}

// One voice handle's effect from open to close, as its synthesis thread
// drives it. The frame as the effect left it.
std::vector<int16_t> RunEffect(const NXEFFECT_DLL& effect, int preset) {
  void* handle = nxapi_effect_open(effect, preset, 22050);
  const int bytes = 4 * static_cast<int>(sizeof(int16_t));
  int room = bytes;
  char* frame = static_cast<char*>(nx_malloc(static_cast<std::size_t>(room)));
  const int16_t samples[4] = {100, 200, 300, 400};
  std::memcpy(frame, samples, sizeof samples);
  const int n = nxapi_effect_apply(effect, handle, &frame, &room, 0, bytes);
  nxapi_effect_close(effect, &handle);
  std::vector<int16_t> result(reinterpret_cast<int16_t*>(frame), reinterpret_cast<int16_t*>(frame) + n / 2);
  nx_free(frame);
  return result;
}

// Both threads are inside the module at once, each with its own handle's
// output. A lock around the module's calls keeps the second out until the
// first has left, and the first leaves only once the second has come.
TEST_F(LockTable, TwoHandlesEffectsProcessInParallel) {
  const NXEFFECT_DLL effect = FakeEffectModule();
  Meeting meeting;
  g_meeting = &meeting;
  std::vector<int16_t> first;
  std::vector<int16_t> second;
  std::thread one([&] { first = RunEffect(effect, 1); });
  std::thread two([&] { second = RunEffect(effect, 2); });
  one.join();
  two.join();
  g_meeting = nullptr;
  EXPECT_EQ(first, (std::vector<int16_t>{101, 201, 301, 401})) << "the calls did not run at the same time";
  EXPECT_EQ(second, (std::vector<int16_t>{102, 202, 302, 402})) << "the calls did not run at the same time";
}

TEST(Effect, NothingOpensWithoutALinkedModule) {
  NXEFFECT_DLL effect = FakeEffectModule();
  effect.bLinked = 0;
  EXPECT_EQ(nxapi_effect_open(effect, 1, 22050), nullptr);
  void* handle = nullptr;
  nxapi_effect_close(effect, &handle);  // nothing to close
  int16_t frame[2] = {5, 6};
  char* bytes = reinterpret_cast<char*>(frame);
  int room = static_cast<int>(sizeof frame);
  EXPECT_EQ(nxapi_effect_apply(effect, nullptr, &bytes, &room, 0, room), 4);
  EXPECT_EQ(frame[0], 5);
}

}  // namespace

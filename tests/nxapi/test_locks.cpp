// The SDK's lock table: the nesting order it checks, guards before the table
// exists, and the frame lock around calls into the effect module.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "audio/nxapi_effect.h"
#include "base/nxapi_locks.h"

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
    NxapiLock frame(NXAPI_LOCK_FRAME);
    // Re-entering a lock already held never waits, wherever it stands.
    NxapiLock again(NXAPI_LOCK_THREAD);
    EXPECT_TRUE(nxapi_lock_held(NXAPI_LOCK_THREAD));
    EXPECT_TRUE(nxapi_lock_held(NXAPI_LOCK_FRAME));
  }
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_THREAD));
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_FRAME));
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

// An effect module whose calls record whether the frame lock was held, and
// whose handles stay open until the test closes them.
std::atomic<int> g_callsOutsideFrameLock{0};

void CheckFrameLock() {
  if (!nxapi_lock_held(NXAPI_LOCK_FRAME)) ++g_callsOutsideFrameLock;
}

void* FakeOpen(int32_t preset, int32_t) {
  CheckFrameLock();
  return new int32_t(preset);
}

// Doubles every sample, so the test can see the effect's output replaced
// the frame.
int FakeGetBuffer(void*, const void* pcm, int32_t length, char** out) {
  CheckFrameLock();
  *out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
  const auto* in = static_cast<const int16_t*>(pcm);
  auto* doubled = reinterpret_cast<int16_t*>(*out);
  for (int32_t i = 0; i < length / 2; ++i) doubled[i] = static_cast<int16_t>(in[i] * 2);
  return length;
}

void FakeFree(void* buffer) {
  CheckFrameLock();
  std::free(buffer);
}

void FakeClose(void* handle) {
  CheckFrameLock();
  delete static_cast<int32_t*>(handle);
}

NXEFFECT_DLL FakeEffectModule() {
  NXEFFECT_DLL effect{};
  effect.bLinked = 1;
  effect.open = FakeOpen;
  effect.getBuffer = FakeGetBuffer;
  effect.free = FakeFree;
  effect.close = FakeClose;
  return effect;
}

// One request's effect from open to close, as a synthesis step drives it:
// each step under the thread lock.
void RunEffect(const NXEFFECT_DLL& effect, std::promise<void>* opened, std::shared_future<void> release) {
  void* handle = nullptr;
  {
    NxapiLock step(NXAPI_LOCK_THREAD);
    handle = nxapi_effect_open(effect, 1, 22050);
  }
  if (opened != nullptr) opened->set_value();
  if (release.valid()) release.wait();
  int16_t frame[4] = {1, 2, 3, 4};
  char* bytes = reinterpret_cast<char*>(frame);
  {
    NxapiLock step(NXAPI_LOCK_THREAD);
    EXPECT_EQ(nxapi_effect_apply(effect, handle, &bytes, static_cast<int>(sizeof frame), false),
              static_cast<int>(sizeof frame));
  }
  EXPECT_EQ(frame[3], 8);
  NxapiLock step(NXAPI_LOCK_THREAD);
  nxapi_effect_close(effect, &handle);
  EXPECT_EQ(handle, nullptr);
}

// Two handles with effects open at once: the second request's steps run to
// the end while the first still holds its effect open between its steps.
// A lock kept from open to close would block the second step forever under
// the thread lock, and with it the first request's next step.
TEST_F(LockTable, EffectsOfTwoRequestsRunSideBySide) {
  const NXEFFECT_DLL effect = FakeEffectModule();
  g_callsOutsideFrameLock = 0;
  std::promise<void> first_opened;
  std::promise<void> release_first;
  std::thread first(RunEffect, std::cref(effect), &first_opened, release_first.get_future().share());
  first_opened.get_future().wait();
  EXPECT_FALSE(nxapi_lock_held(NXAPI_LOCK_FRAME));

  auto second = std::async(std::launch::async, [&] { RunEffect(effect, nullptr, {}); });
  const bool second_finished = second.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  release_first.set_value();
  first.join();
  EXPECT_TRUE(second_finished) << "the second request waited for the first one's effect to close";
  second.wait();
  EXPECT_EQ(g_callsOutsideFrameLock, 0) << "every call into the effect module runs under the frame lock";
}

TEST(Effect, NothingOpensWithoutALinkedModule) {
  NXEFFECT_DLL effect = FakeEffectModule();
  effect.bLinked = 0;
  EXPECT_EQ(nxapi_effect_open(effect, 1, 22050), nullptr);
  void* handle = nullptr;
  nxapi_effect_close(effect, &handle);  // nothing to close
  int16_t frame[2] = {5, 6};
  char* bytes = reinterpret_cast<char*>(frame);
  EXPECT_EQ(nxapi_effect_apply(effect, nullptr, &bytes, 4, false), 4);
  EXPECT_EQ(frame[0], 5);
}

}  // namespace

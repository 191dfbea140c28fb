// Thread ids and message queues are one per process, even though every
// library links its own copy of the platform layer: the SDK gives its thread
// id to the playback library, which posts to it from its own copy.

#include <gtest/gtest.h>

#include <cstdint>

#include "lorvane_test_paths.h"
#include "platform/message_queue.h"
#include "platform/thread.h"
#include "queue_probe.h"

namespace {

using lorvane::test::Probe;

constexpr std::uint32_t kPing = platform::kMessageUser + 7;

TEST(CrossLibraryQueues, EveryCopySeesTheSameThreadIdsAndQueues) {
  Probe first(QUEUE_PROBE_A);
  Probe second(QUEUE_PROBE_B);
  ASSERT_TRUE(first.Ready()) << lorvane::test::ProbeLoadError();
  ASSERT_TRUE(second.Ready()) << lorvane::test::ProbeLoadError();

  const std::uint32_t self = platform::CurrentThreadId();
  EXPECT_EQ(first.current_thread_id(), self);
  EXPECT_EQ(second.current_thread_id(), self);

  // The queue is made by this copy, posted to through one library and
  // read through the other.
  platform::EnsureMessageQueue();
  ASSERT_EQ(first.post(self, kPing, 41), 1);
  std::uintptr_t wparam = 0;
  EXPECT_EQ(second.wait_message(1000, &wparam), kPing);
  EXPECT_EQ(wparam, 41u);
}

TEST(CrossLibraryQueues, ThreadOfOneLibraryGetsMessagesPostedByAnother) {
  Probe first(QUEUE_PROBE_A);
  Probe second(QUEUE_PROBE_B);
  ASSERT_TRUE(first.Ready() && second.Ready()) << lorvane::test::ProbeLoadError();

  std::uint32_t received = 0;
  std::uintptr_t wparam = 0;
  void* handle = nullptr;
  const std::uint32_t id = first.thread_waiting(&received, &wparam, &handle);
  ASSERT_NE(id, 0u);
  EXPECT_NE(id, second.current_thread_id()) << "ids are unique across copies";

  ASSERT_EQ(second.post(id, platform::kMessageQuit, 3), 1);
  first.join(handle);
  EXPECT_EQ(received, platform::kMessageQuit);
  EXPECT_EQ(wparam, 3u);
}

}  // namespace

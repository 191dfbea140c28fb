// A host that has no copy of the platform layer of its own, as a screen
// reader loading the plug-in: the plug-in and the playback library must
// still share thread ids and message queues. Before they shared one record
// library, this held only with toolchains that merge static locals across
// RTLD_LOCAL libraries; with the others each library counted its own ids,
// and a quit posted by the player never reached the synthesis thread.

#include <gtest/gtest.h>

#include <cstdint>

#include "lorvane_test_paths.h"
#include "queue_probe.h"

namespace {

using lorvane::test::Probe;

constexpr std::uint32_t kQuit = 0x0012;  // WM_QUIT, spelled out: this host has no platform headers
constexpr std::uint32_t kPing = 0x0400 + 9;

TEST(CrossLibraryBareHost, BothLibrariesGiveTheHostThreadOneId) {
  Probe first(QUEUE_PROBE_A);
  Probe second(QUEUE_PROBE_B);
  ASSERT_TRUE(first.Ready() && second.Ready()) << lorvane::test::ProbeLoadError();

  const std::uint32_t id = first.current_thread_id();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(second.current_thread_id(), id);

  // The queue is made through one library (a thread has one once it asks
  // for messages), posted to through the other and read through the first.
  std::uintptr_t wparam = 0;
  EXPECT_EQ(second.wait_message(0, &wparam), 0u);
  ASSERT_EQ(first.post(id, kPing, 5), 1);
  EXPECT_EQ(second.wait_message(1000, &wparam), kPing);
  EXPECT_EQ(wparam, 5u);
}

TEST(CrossLibraryBareHost, QuitPostedByOneLibraryEndsThreadOfTheOther) {
  Probe first(QUEUE_PROBE_A);
  Probe second(QUEUE_PROBE_B);
  ASSERT_TRUE(first.Ready() && second.Ready()) << lorvane::test::ProbeLoadError();

  std::uint32_t received = 0;
  std::uintptr_t wparam = 0;
  void* handle = nullptr;
  const std::uint32_t id = first.thread_waiting(&received, &wparam, &handle);
  ASSERT_NE(id, 0u);

  ASSERT_EQ(second.post(id, kQuit, 8), 1) << "the other library does not know the thread's queue";
  first.join(handle);
  EXPECT_EQ(received, kQuit);
  EXPECT_EQ(wparam, 8u);
}

}  // namespace

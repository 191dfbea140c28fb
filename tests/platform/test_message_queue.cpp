// Per-thread message queues, on real threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

namespace platform {
namespace {

// A message id one above kMessageUser; the tests post it with chosen parameters and check them on
// the way back.
constexpr MessageId kWork = kMessageUser + 1;

// Empties the calling thread's queue, so each test starts clean.
void DrainOwnQueue() {
  Message ignored;
  // Each peek with remove set pops one message, so the loop ends on the first false, when the
  // queue is empty.
  while (PeekThreadMessage(&ignored, true)) {
  }
}

TEST(MessageQueue, PeekSeesQuitWithoutRemovingIt) {
  DrainOwnQueue();
  // The thread posts to its own id, with wParam 7, so the test can check that a quit message keeps
  // its parameter.
  ASSERT_TRUE(PostToThread(CurrentThreadId(), kMessageQuit, 7, 0));

  Message message;
  ASSERT_TRUE(PeekThreadMessage(&message, false));
  EXPECT_EQ(message.message, kMessageQuit);
  EXPECT_EQ(message.wParam, 7u);
  ASSERT_TRUE(PeekThreadMessage(&message, false)) << "a peek without remove must leave the message";

  // Get fills in the quit message and returns false, yet it still removes it, as the empty peek
  // that follows shows.
  EXPECT_FALSE(GetThreadMessage(&message)) << "GetMessage reports WM_QUIT as false";
  EXPECT_EQ(message.message, kMessageQuit);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_FALSE(PeekThreadMessage(&message, false));
}

TEST(MessageQueue, DeliversInPostOrderWithParameters) {
  DrainOwnQueue();
  const ThreadId self = CurrentThreadId();
  ASSERT_TRUE(PostToThread(self, kWork, 1, -1));
  ASSERT_TRUE(PostToThread(self, kMessageWaveOutDone, 2, 0x1234));
  // A quit in the middle of the queue is delivered in its turn like any other message, and what
  // follows it is still delivered.
  ASSERT_TRUE(PostToThread(self, kMessageQuit, 3, 0));
  ASSERT_TRUE(PostToThread(self, kWork, 4, 0));

  const Message expected[] = {{kWork, 1, -1}, {kMessageWaveOutDone, 2, 0x1234}, {kMessageQuit, 3, 0}, {kWork, 4, 0}};
  for (const Message& want : expected) {
    Message got;
    ASSERT_TRUE(PeekThreadMessage(&got, true));
    EXPECT_EQ(got.message, want.message);
    EXPECT_EQ(got.wParam, want.wParam);
    EXPECT_EQ(got.lParam, want.lParam);
  }
  // With all four taken the queue is empty, and a null out pointer is accepted where there is
  // nothing to copy.
  EXPECT_FALSE(PeekThreadMessage(nullptr, false));
}

TEST(MessageQueue, GetBlocksUntilAPostArrives) {
  std::atomic<bool> received{false};
  Message got;
  auto consumer = Thread::CreateSuspended([&] {
    GetThreadMessage(&got);
    received = true;
    return 0u;
  });
  consumer->Resume();
  // Fifty milliseconds give the consumer time to reach GetThreadMessage; `received` still false
  // shows Get waits on an empty queue instead of returning.
  SleepMs(50);
  EXPECT_FALSE(received) << "GetMessage returned with nothing posted";

  ASSERT_TRUE(PostToThread(consumer->Id(), kWork, 11, 22));
  consumer->Join();
  EXPECT_TRUE(received);
  EXPECT_EQ(got.message, kWork);
  EXPECT_EQ(got.wParam, 11u);
  EXPECT_EQ(got.lParam, 22);
}

TEST(MessageQueue, APostRightAfterResumeIsNeverLost) {
  // The post races the consumer's start; twenty rounds repeat the race so a lost post shows as a
  // hang or a wrong exit code.
  for (int round = 0; round < 20; ++round) {
    auto consumer = Thread::CreateSuspended([] {
      Message message;
      return GetThreadMessage(&message) ? 0u : 1u;
    });
    consumer->Resume();
    // The post may come before the procedure has run at all, so the thread's queue must already
    // exist when Resume returns.
    ASSERT_TRUE(PostToThread(consumer->Id(), kMessageQuit, 0, 0));
    std::uint32_t exit_code = 0;
    consumer->Join(&exit_code);
    // Exit code 1 means GetThreadMessage returned false, which it does only for the quit message
    // posted above.
    EXPECT_EQ(exit_code, 1u);
  }
}

TEST(MessageQueue, WaitMessageTimesOutOrReportsWithoutRemoving) {
  DrainOwnQueue();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitThreadMessage(30));
  // The bound is 25 ms, not 30, to allow for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

  const ThreadId self = CurrentThreadId();
  std::thread poster([self] {
    SleepMs(20);
    PostToThread(self, kWork, 5, 0);
  });
  // Wait returns true once the poster's message arrives, but leaves it queued, as the peek below
  // shows.
  EXPECT_TRUE(WaitThreadMessage(kInfinite));
  poster.join();
  Message got;
  ASSERT_TRUE(PeekThreadMessage(&got, true));
  EXPECT_EQ(got.wParam, 5u);
}

TEST(MessageQueue, PostingToAThreadWithoutAQueueFailsQuietly) {
  // Id 0 never names a thread, so the post fails instead of crashing.
  EXPECT_FALSE(PostToThread(0, kWork, 0, 0));

  // A thread that never touches its queue has none.
  Event id_known, may_end;
  std::atomic<ThreadId> bare_id{0};
  // A std::thread, not a platform Thread, never gets a queue; the two events keep it alive until
  // the post has been tried, so its id still names a running thread.
  std::thread bare([&] {
    bare_id = CurrentThreadId();
    id_known.Set();
    may_end.Wait(kInfinite);
  });
  id_known.Wait(kInfinite);
  EXPECT_FALSE(PostToThread(bare_id, kWork, 0, 0));
  may_end.Set();
  bare.join();

  // A thread that had a queue loses it when it ends.
  auto ended = Thread::CreateSuspended([] { return 0u; });
  const ThreadId ended_id = ended->Id();
  ended->Resume();
  ended->Join();
  EXPECT_FALSE(PostToThread(ended_id, kWork, 0, 0));
}

}  // namespace
}  // namespace platform

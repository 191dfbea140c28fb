// Threads, auto-reset events and critical sections, on real threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Polls `condition` for up to five seconds; the bound is only a safety net.
template <typename Condition>
bool Eventually(Condition condition) {
  // The loop polls once a millisecond; past the deadline it returns false, so a hang becomes a
  // failed ASSERT instead of a stuck test.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    SleepMs(1);
  }
  return true;
}

TEST(Thread, RunsNothingUntilResumedAndReportsItsExitCode) {
  std::atomic<int> runs{0};
  std::atomic<ThreadId> seen_id{0};
  auto thread = Thread::CreateSuspended([&] {
    seen_id = CurrentThreadId();
    ++runs;
    return 7u;
  });
  ASSERT_NE(thread, nullptr);
  // Fifty milliseconds with `runs` still 0 show that creation alone does not start the procedure.
  SleepMs(50);
  EXPECT_EQ(runs, 0);

  EXPECT_TRUE(thread->Resume());
  // A second Resume fails, because the thread is no longer suspended.
  EXPECT_FALSE(thread->Resume());
  std::uint32_t exit_code = 0;
  // Join hands back the procedure's return value as the exit code; a second Join fails once the
  // thread has been joined.
  ASSERT_TRUE(thread->Join(&exit_code));
  EXPECT_EQ(exit_code, 7u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen_id, thread->Id());
  EXPECT_FALSE(thread->Join());
}

TEST(Thread, ReleasedWithoutResumeNeverRunsItsProcedure) {
  std::atomic<int> runs{0};
  // Destroying the Thread without Resume must end it without the procedure ever running.
  auto thread = Thread::CreateSuspended([&] { return static_cast<std::uint32_t>(++runs); });
  thread.reset();
  EXPECT_EQ(runs, 0);
}

TEST(Thread, IdsAreUniqueAndNeverZero) {
  std::vector<std::unique_ptr<Thread>> threads;
  // The set starts with the caller's id, so nine entries mean eight new, distinct ids. Ids are
  // known before Resume, and the threads, never resumed, end when the vector goes.
  std::set<ThreadId> ids{CurrentThreadId()};
  for (int i = 0; i < 8; ++i) {
    threads.push_back(Thread::CreateSuspended([] { return 0u; }));
    ids.insert(threads.back()->Id());
  }
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(CurrentThreadId(), CurrentThreadId());
}

TEST(Thread, DestroyedOnItsOwnThreadDetachesInsteadOfDeadlocking) {
  Event done;
  std::unique_ptr<Thread> thread;
  // The procedure destroys its own Thread object, so the destructor runs on the very thread it
  // would join.
  thread = Thread::CreateSuspended([&] {
    thread.reset();  // what a thread closing its own handle does
    done.Set();
    return 0u;
  });
  // Taken before Resume, because once running the procedure clears `thread`.
  Thread* raw = thread.get();
  raw->Resume();
  // A deadlock in the self-destroy shows up as a timeout after five seconds, not as a hung test.
  EXPECT_EQ(done.Wait(5000), WaitResult::kSignalled);
}

TEST(Event, StaysSetUntilOneWaitConsumesIt) {
  Event event;
  EXPECT_EQ(event.Wait(0), WaitResult::kTimeout);
  event.Set();
  // The event is auto-reset: two Sets still leave one signal, and the first wait consumes it.
  event.Set();  // setting twice is still one signal
  EXPECT_EQ(event.Wait(0), WaitResult::kSignalled);
  EXPECT_EQ(event.Wait(0), WaitResult::kTimeout);

  // Constructed set; Reset clears it without a wait, so the wait below times out.
  Event initially_set(true);
  initially_set.Reset();
  EXPECT_EQ(initially_set.Wait(0), WaitResult::kTimeout);
}

TEST(Event, TimedWaitLastsAtLeastItsTimeout) {
  Event event;
  auto start = Clock::now();
  EXPECT_EQ(event.Wait(40), WaitResult::kTimeout);
  // The bound is 35 ms, not 40, to allow for timer granularity.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(35));
}

TEST(Event, EachSetWakesExactlyOneWaiter) {
  Event event;
  std::atomic<int> woken{0};
  std::vector<std::unique_ptr<Thread>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(Thread::CreateSuspended([&] {
      EXPECT_EQ(event.Wait(kInfinite), WaitResult::kSignalled);
      ++woken;
      return 0u;
    }));
    waiters.back()->Resume();
  }
  // Fifty milliseconds let all three threads block in Wait, so `woken` still 0 shows none of them
  // passed early.
  SleepMs(50);  // let all three block
  EXPECT_EQ(woken, 0);

  for (int expected = 1; expected <= 3; ++expected) {
    event.Set();
    // After each Set, the test waits for one more waiter to wake, then sleeps 30 ms to give a
    // second waiter time to wake by mistake.
    ASSERT_TRUE(Eventually([&] { return woken == expected; }));
    SleepMs(30);
    EXPECT_EQ(woken, expected) << "one Set released more than one waiter";
  }
  for (auto& waiter : waiters) waiter->Join();
  // All three signals were consumed by the three waits, so the event is left clear.
  EXPECT_EQ(event.Wait(0), WaitResult::kTimeout);
}

TEST(CriticalSection, IsReentrantForItsOwnerAndExclusiveForOthers) {
  CriticalSection section;
  // The guard enters in its constructor and leaves in its destructor; the inner guard's re-entry
  // must not block.
  CriticalSectionGuard outer(section);
  {
    CriticalSectionGuard inner(section);  // same thread enters again
  }
  std::atomic<int> entered_elsewhere{-1};
  auto other = Thread::CreateSuspended([&] {
    // TryEnter does not block, so the held section gives 0 here instead of a hang; Leave runs only
    // when it did enter.
    entered_elsewhere = section.TryEnter() ? 1 : 0;
    if (entered_elsewhere == 1) section.Leave();
    return 0u;
  });
  other->Resume();
  other->Join();
  EXPECT_EQ(entered_elsewhere, 0);
}

TEST(CriticalSection, IsFreeForOthersOnceTheGuardIsGone) {
  CriticalSection section;
  { CriticalSectionGuard guard(section); }
  std::atomic<bool> entered{false};
  auto other = Thread::CreateSuspended([&] {
    // The guard enters blocking, so a section still held from the scoped guard above would hang
    // Join here.
    CriticalSectionGuard guard(section);
    entered = true;
    return 0u;
  });
  other->Resume();
  other->Join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace platform

// How a worker's wake-ups show on Linux: the scheduling policy of its thread,
// batch while it waits for tasks, ordinary while it runs them.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "task_worker.h"

namespace {

using namespace std::chrono_literals;

// The scheduling policy `tid` settles on within a few seconds when it is
// `wanted`, else the last one seen.
int PolicySettlingOn(pid_t tid, int wanted) {
  int policy = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    policy = sched_getscheduler(tid);
    if (policy == wanted) break;
    std::this_thread::sleep_for(1ms);
  }
  return policy;
}

// A yielding worker waits as a batch thread, so that its waker keeps the
// core, but its tasks and the threads they start are ordinary: a synthesis
// thread started from a speak task must still preempt on its wake-ups.
TEST(TaskWorker, AYieldingWorkerWaitsAsBatchAndWorksAsAnOrdinaryThread) {
  TaskWorker worker(platform::WakeUp::kYieldsToWaker);
  const pid_t worker_tid = worker.Submit([] { return gettid(); }).get();
  ASSERT_EQ(PolicySettlingOn(worker_tid, SCHED_BATCH), SCHED_BATCH);
  // Woken from that wait, it runs the next task as an ordinary thread.
  const auto [task_policy, started_thread_policy] =
      worker
          .Submit([] {
            int started_policy = -1;
            std::thread([&] { started_policy = sched_getscheduler(0); }).join();
            return std::pair{sched_getscheduler(0), started_policy};
          })
          .get();
  EXPECT_EQ(task_policy, SCHED_OTHER);
  EXPECT_EQ(started_thread_policy, SCHED_OTHER);
  EXPECT_EQ(PolicySettlingOn(worker_tid, SCHED_BATCH), SCHED_BATCH);
}

TEST(TaskWorker, AnOrdinaryWorkerNeverChangesItsWakeUp) {
  TaskWorker worker;
  const pid_t tid = worker.Submit([] { return gettid(); }).get();
  worker.Submit([] {}).get();
  EXPECT_EQ(sched_getscheduler(tid), SCHED_OTHER);
}

}  // namespace

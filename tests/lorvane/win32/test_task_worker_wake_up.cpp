// How a worker's wake-ups show on Windows: its thread's priority boost,
// disabled while it waits for tasks and enabled while it runs them.
#include <windows.h>

#include <chrono>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "task_worker.h"

namespace {

using namespace std::chrono_literals;

// True when the thread has its wake-up boost disabled.
bool BoostDisabled(HANDLE thread) {
  BOOL disabled = FALSE;
  return GetThreadPriorityBoost(thread, &disabled) != FALSE && disabled != FALSE;
}

// The boost setting `thread` settles on within a few seconds when it is
// `wanted`, else the last one seen.
bool BoostDisabledSettlingOn(HANDLE thread, bool wanted) {
  bool disabled = !wanted;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    disabled = BoostDisabled(thread);
    if (disabled == wanted) break;
    std::this_thread::sleep_for(1ms);
  }
  return disabled;
}

// Wine accepts the setting and keeps none: there a thread's boost always
// reads as enabled, and what a worker set cannot be seen.
bool SystemKeepsBoostSetting() {
  bool kept = false;
  std::thread([&] {
    SetThreadPriorityBoost(GetCurrentThread(), TRUE);
    kept = BoostDisabled(GetCurrentThread());
  }).join();
  return kept;
}

// A handle on the calling thread that stays good after the call returns.
HANDLE CurrentThreadHandle() {
  HANDLE thread = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, THREAD_QUERY_INFORMATION,
                  FALSE, 0);
  return thread;
}

TEST(TaskWorker, AYieldingWorkerWaitsWithoutBoostAndWorksWithIt) {
  if (!SystemKeepsBoostSetting()) GTEST_SKIP() << "this system keeps no thread priority boost setting";
  TaskWorker worker(platform::WakeUp::kYieldsToWaker);
  const HANDLE worker_thread = worker.Submit([] { return CurrentThreadHandle(); }).get();
  ASSERT_NE(worker_thread, nullptr);
  EXPECT_TRUE(BoostDisabledSettlingOn(worker_thread, true));
  // Woken from that wait, it runs the next task, and threads it starts, with
  // the boost.
  const auto [task_disabled, started_thread_disabled] =
      worker
          .Submit([] {
            bool started_disabled = true;
            std::thread([&] { started_disabled = BoostDisabled(GetCurrentThread()); }).join();
            return std::pair{BoostDisabled(GetCurrentThread()), started_disabled};
          })
          .get();
  EXPECT_FALSE(task_disabled);
  EXPECT_FALSE(started_thread_disabled);
  EXPECT_TRUE(BoostDisabledSettlingOn(worker_thread, true));
  CloseHandle(worker_thread);
}

TEST(TaskWorker, AnOrdinaryWorkerNeverChangesItsWakeUp) {
  TaskWorker worker;
  const HANDLE worker_thread = worker.Submit([] { return CurrentThreadHandle(); }).get();
  ASSERT_NE(worker_thread, nullptr);
  worker.Submit([] {}).get();
  EXPECT_FALSE(BoostDisabled(worker_thread));
  CloseHandle(worker_thread);
}

}  // namespace

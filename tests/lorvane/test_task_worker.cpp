// TaskWorker on its real thread: order, clearing, stopping and the results.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "task_worker.h"

namespace {

using namespace std::chrono_literals;

// A gate that a task waits at, so a test knows which task is running.
class Gate {
 public:
  void Open() { opened_.set_value(); }
  void Wait() { opened_future_.wait(); }

 private:
  std::promise<void> opened_;
  std::shared_future<void> opened_future_ = opened_.get_future().share();
};

TEST(TaskWorker, RunsTasksInQueueOrderWithCopiedArguments) {
  TaskWorker worker;
  std::vector<std::string> seen;
  std::mutex seen_mutex;
  std::vector<std::future<void>> done;
  std::string text = "first";
  for (int i = 0; i < 20; ++i) {
    done.push_back(worker.Submit(
        [&](const std::string& value, int index) {
          std::lock_guard lock(seen_mutex);
          seen.push_back(value + std::to_string(index));
        },
        text, i));
    text = "later";  // the task holds its own copy
  }
  for (auto& future : done) future.get();
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen[0], "first0");
  for (int i = 1; i < 20; ++i) EXPECT_EQ(seen[i], "later" + std::to_string(i));
}

TEST(TaskWorker, FutureCarriesResultOrException) {
  TaskWorker worker;
  auto value = worker.Submit([](int a, int b) { return a * b; }, 6, 7);
  auto failure = worker.Submit([]() -> int { throw std::runtime_error("task failed"); });
  auto after = worker.Submit([] { return std::string("still running"); });
  EXPECT_EQ(value.get(), 42);
  EXPECT_THROW(failure.get(), std::runtime_error);
  EXPECT_EQ(after.get(), "still running");
}

// Clear then Submit, and SubmitReplacingQueued, drop the same tasks.
TEST(TaskWorker, DroppingQueuedTasksSparesTheRunningOneAndTheNewOne) {
  const std::vector<std::pair<const char*, std::function<std::future<int>(TaskWorker&)>>> ways = {
      {"Clear, then Submit",
       [](TaskWorker& worker) {
         worker.Clear();
         return worker.Submit([] { return 2; });
       }},
      {"SubmitReplacingQueued", [](TaskWorker& worker) { return worker.SubmitReplacingQueued([] { return 2; }); }},
  };
  for (const auto& [name, submit_next] : ways) {
    SCOPED_TRACE(name);
    TaskWorker worker;
    Gate started, release;
    auto running = worker.Submit([&] {
      started.Open();
      release.Wait();
      return 1;
    });
    started.Wait();
    std::atomic<int> dropped_ran{0};
    auto dropped = worker.Submit([&] { ++dropped_ran; });
    auto also_dropped = worker.Submit([&] { ++dropped_ran; });
    auto next = submit_next(worker);
    release.Open();
    EXPECT_EQ(running.get(), 1);
    EXPECT_EQ(next.get(), 2);
    EXPECT_THROW(dropped.get(), std::future_error);  // broken promise
    EXPECT_THROW(also_dropped.get(), std::future_error);
    EXPECT_EQ(dropped_ran.load(), 0);
  }
}

TEST(TaskWorker, StopLetsTheRunningTaskFinishAndRunsNoQueuedOne) {
  TaskWorker worker;
  Gate started, release;
  std::atomic<bool> finished{false};
  std::atomic<bool> queued_ran{false};
  worker.Submit([&] {
    started.Open();
    release.Wait();
    std::this_thread::sleep_for(20ms);
    finished = true;
  });
  started.Wait();
  worker.Submit([&] { queued_ran = true; });
  worker.Stop();
  release.Open();
  worker.Join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(queued_ran);
}

// A task that destroys its own worker (as a host callback that tears the
// plug-in down would) must not abort the process or touch freed state.
TEST(TaskWorker, TaskMayDestroyItsOwnWorker) {
  auto worker = std::make_unique<TaskWorker>();
  std::promise<void> destroyed;
  worker->Submit([&] {
    worker.reset();
    destroyed.set_value();
  });
  EXPECT_EQ(destroyed.get_future().wait_for(5s), std::future_status::ready);
  // Give the detached thread time to leave its loop under the sanitizers.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(worker, nullptr);
}

TEST(TaskWorker, DestructorWaitsForTheRunningTask) {
  std::atomic<bool> finished{false};
  {
    TaskWorker worker;
    Gate started;
    worker.Submit([&] {
      started.Open();
      std::this_thread::sleep_for(50ms);
      finished = true;
    });
    started.Wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace

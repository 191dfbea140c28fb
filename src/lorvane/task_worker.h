// One thread that runs queued tasks one after another, in queue order.
//
// The speech core keeps host calls from waiting on speech, and host code off
// SDK threads, by handing work to these workers. Callers never wait for a
// task's future; Submit returns it only so that tests (and a caller that does
// care) can.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/thread_wake.h"

namespace detail {

class BaseInvocable {
 public:
  virtual ~BaseInvocable() = default;
  // Runs the task; nothing leaves it.
  virtual void invoke() noexcept = 0;
};

// A callable with copies of its bound arguments and the promise of its result.
template <typename Callable, typename... Args>
class Invocable final : public BaseInvocable {
 public:
  using Result = std::invoke_result_t<Callable, Args...>;

  Invocable(Callable callable, Args... args) : callable_(std::move(callable)), args_(std::move(args)...) {}

  std::future<Result> GetFuture() { return promise_.get_future(); }

  void invoke() noexcept override {
    try {
      if constexpr (std::is_void_v<Result>) {
        std::apply(std::move(callable_), std::move(args_));
        promise_.set_value();
      } else {
        promise_.set_value(std::apply(std::move(callable_), std::move(args_)));
      }
    } catch (...) {
      // set_exception itself can only fail if the promise was satisfied,
      // which cannot happen here; the guard keeps invoke noexcept-honest.
      try {
        promise_.set_exception(std::current_exception());
      } catch (...) {
      }
    }
  }

 private:
  Callable callable_;
  std::tuple<Args...> args_;
  std::promise<Result> promise_;
};

}  // namespace detail

class TaskWorker {
 public:
  // Starts the thread; throws std::system_error when it cannot be started.
  // A worker that waits with `waiting` kYieldsToWaker does not take the core
  // from the thread that queues its task; it runs every task, and starts
  // threads, as an ordinary thread (platform/thread_wake.h).
  explicit TaskWorker(platform::WakeUp waiting = platform::WakeUp::kMayPreemptWaker);
  // Stops and joins the thread (a running task finishes first) and drops the
  // tasks still queued. Run from the worker's own thread (a task that ends
  // its own worker), it lets the thread finish on its own instead.
  ~TaskWorker();
  TaskWorker(const TaskWorker&) = delete;
  TaskWorker& operator=(const TaskWorker&) = delete;

  // Queues `callable` with copies of `args`; returns the task's future.
  template <typename Callable, typename... Args>
  auto Submit(Callable&& callable, Args&&... args) {
    return Queue(Placement::kAfterQueued, std::forward<Callable>(callable), std::forward<Args>(args)...);
  }

  // Submit in place of every task that has not started (their promises are
  // broken), in one step: no other thread's task can slip in between.
  template <typename Callable, typename... Args>
  auto SubmitReplacingQueued(Callable&& callable, Args&&... args) {
    return Queue(Placement::kReplacingQueued, std::forward<Callable>(callable), std::forward<Args>(args)...);
  }

  // Drops every task that has not started; their promises are broken.
  void Clear();
  // Asks the thread to end after the task it is running; queued tasks stay.
  void Stop();
  // Waits for the thread to end. Does nothing on the worker's own thread or
  // once joined.
  void Join();

  // The shared part outlives the worker object while its thread still runs.
  struct State {
    explicit State(platform::WakeUp waiting_wake_up) : waiting(waiting_wake_up) {}
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<detail::BaseInvocable>> queue;
    bool stop = false;
    const platform::WakeUp waiting;
  };

 private:
  enum class Placement { kAfterQueued, kReplacingQueued };

  template <typename Callable, typename... Args>
  auto Queue(Placement placement, Callable&& callable, Args&&... args) {
    using Task = detail::Invocable<std::decay_t<Callable>, std::decay_t<Args>...>;
    auto task = std::make_unique<Task>(std::forward<Callable>(callable), std::forward<Args>(args)...);
    auto future = task->GetFuture();
    Enqueue(std::move(task), placement);
    return future;
  }

  void Enqueue(std::unique_ptr<detail::BaseInvocable> task, Placement placement);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

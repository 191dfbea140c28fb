#include "task_worker.h"

namespace {

// The thread's loop. It holds the state by shared pointer, so that a task
// which destroys its own worker does not pull the queue from under it.
// A yielding worker changes its wake-up only around a wait that blocks.
void RunTasks(std::shared_ptr<TaskWorker::State> state) {
  const bool yields = state->waiting == platform::WakeUp::kYieldsToWaker;
  for (;;) {
    std::unique_ptr<detail::BaseInvocable> task;
    {
      std::unique_lock lock(state->mutex);
      const bool will_block = !state->stop && state->queue.empty();
      if (yields && will_block) platform::SetWakeUp(platform::WakeUp::kYieldsToWaker);
      state->wake.wait(lock, [&] { return state->stop || !state->queue.empty(); });
      if (yields && will_block) platform::SetWakeUp(platform::WakeUp::kMayPreemptWaker);
      if (state->stop) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    task->invoke();
  }
}

}  // namespace

TaskWorker::TaskWorker(platform::WakeUp waiting)
    : state_(std::make_shared<State>(waiting)), thread_(RunTasks, state_) {}

TaskWorker::~TaskWorker() {
  Stop();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  std::deque<std::unique_ptr<detail::BaseInvocable>> dropped;
  std::lock_guard lock(state_->mutex);
  dropped.swap(state_->queue);
}

// Once the task is queued it may run and destroy this worker, members and
// all: the wake-up goes through a copy of the shared state. It is sent after
// the lock is released, so the woken thread does not wait for it at once.
void TaskWorker::Enqueue(std::unique_ptr<detail::BaseInvocable> task, Placement placement) {
  const std::shared_ptr<State> state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (placement == Placement::kReplacingQueued) state->queue.clear();
    state->queue.push_back(std::move(task));
  }
  state->wake.notify_one();
}

// The dropped tasks are destroyed under the lock: they are gone when the
// queue reopens. clear() keeps the queue's storage for the next task.
void TaskWorker::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->queue.clear();
}

void TaskWorker::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
}

void TaskWorker::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

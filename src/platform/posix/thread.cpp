#include "platform/thread.h"

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/message_queue.h"
#include "platform/posix/message_queue_registry.h"
#include "platform/posix/process_wide.h"

namespace platform {
namespace {

using posix_detail::ProcessWide;

ThreadId AllocateThreadId() {
  return ProcessWide().next_thread_id.fetch_add(1, std::memory_order_relaxed);
}

// A per-library cache of the calling thread's id; the id itself is kept
// under the process-wide key, so every library sees the same one.
thread_local ThreadId t_current_thread_id = 0;

void AdoptThreadId(ThreadId id) {
  t_current_thread_id = id;
  pthread_setspecific(ProcessWide().thread_id_key,
                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

}  // namespace

ThreadId CurrentThreadId() {
  if (t_current_thread_id != 0) return t_current_thread_id;
  const auto stored = reinterpret_cast<std::uintptr_t>(pthread_getspecific(ProcessWide().thread_id_key));
  if (stored != 0) {
    t_current_thread_id = static_cast<ThreadId>(stored);
  } else {
    AdoptThreadId(AllocateThreadId());
  }
  return t_current_thread_id;
}

void SleepMs(std::uint32_t ms) {
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0) {
    // Interrupted by a signal: sleep what is left.
  }
}

// Shared by the owner and the running thread, so that either may go first.
struct Thread::State {
  enum class Gate { kSuspended, kResumed, kCancelled };

  ThreadId id = 0;
  Procedure procedure;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable gate_cv;
  Gate gate = Gate::kSuspended;
  std::uint32_t exit_code = 0;

  // Blocks until resumed or cancelled; true when the procedure may run.
  bool WaitForResume() {
    std::unique_lock lock(mutex);
    gate_cv.wait(lock, [this] { return gate != Gate::kSuspended; });
    return gate == Gate::kResumed;
  }

  bool OpenGate(Gate to) {
    std::lock_guard lock(mutex);
    if (gate != Gate::kSuspended) return false;
    gate = to;
    gate_cv.notify_one();
    return true;
  }
};

namespace {

void RunThread(const std::shared_ptr<Thread::State>& state) {
  AdoptThreadId(state->id);
  EnsureMessageQueue();  // adopts the queue registered at creation
  if (!state->WaitForResume()) return;
  state->exit_code = state->procedure();
  state->procedure = nullptr;  // release what the procedure captured on its own thread
}

}  // namespace

std::unique_ptr<Thread> Thread::CreateSuspended(Procedure procedure) {
  auto state = std::make_shared<State>();
  state->id = AllocateThreadId();
  state->procedure = std::move(procedure);
  // The queue exists before anybody learns the id, so a message posted to a
  // thread that has not been scheduled yet is kept, not lost.
  CreateMessageQueueFor(state->id);
  try {
    state->thread = std::thread(RunThread, state);
  } catch (const std::system_error&) {
    DiscardMessageQueueOf(state->id);
    return nullptr;
  }
  return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

Thread::~Thread() {
  state_->OpenGate(State::Gate::kCancelled);
  if (!state_->thread.joinable()) return;
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

ThreadId Thread::Id() const { return state_->id; }

bool Thread::Resume() { return state_->OpenGate(State::Gate::kResumed); }

bool Thread::Join(std::uint32_t* exit_code) {
  if (!state_->thread.joinable() || state_->thread.get_id() == std::this_thread::get_id()) {
    return false;
  }
  Resume();
  state_->thread.join();
  if (exit_code != nullptr) *exit_code = state_->exit_code;
  return true;
}

void Thread::Detach() {
  if (state_->thread.joinable()) state_->thread.detach();
}

}  // namespace platform

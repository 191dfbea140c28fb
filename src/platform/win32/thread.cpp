// Threads on CreateThread. A thread is created suspended, so its id is known
// at once; its start routine makes its message queue and says so before the
// procedure runs, and Resume() waits for that, so a message posted after
// Resume() always finds the queue.
#include "platform/thread.h"

#include <windows.h>

#include <atomic>
#include <new>

#include "platform/event.h"
#include "platform/message_queue.h"

namespace platform {

ThreadId CurrentThreadId() { return ::GetCurrentThreadId(); }

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }

// Shared by the owner and the running thread, so that either may go first.
struct Thread::State {
  Procedure procedure;
  HANDLE handle = nullptr;
  DWORD id = 0;
  std::atomic<bool> resumed{false};
  std::atomic<bool> cancelled{false};  // set before the first resume only
  bool joined = false;                 // joined or detached: nothing to wait for
  Event queue_ready;
  std::uint32_t exit_code = 0;

  ~State() {
    if (handle != nullptr) ::CloseHandle(handle);
  }
};

namespace {

// A thread's wake-up setting (thread_wake.h) passes to the threads it makes,
// as it does on systems where the scheduler keeps it per thread.
void InheritPriorityBoost(HANDLE thread) {
  BOOL boost_disabled = FALSE;
  if (::GetThreadPriorityBoost(::GetCurrentThread(), &boost_disabled) && boost_disabled) {
    ::SetThreadPriorityBoost(thread, TRUE);
  }
}

DWORD WINAPI RunThread(void* parameter) {
  // The thread holds its own reference: the owner may go while it runs.
  std::unique_ptr<std::shared_ptr<Thread::State>> holder(static_cast<std::shared_ptr<Thread::State>*>(parameter));
  const std::shared_ptr<Thread::State> state = *holder;
  holder.reset();
  if (state->cancelled) return 0;
  EnsureMessageQueue();
  state->queue_ready.Set();
  state->exit_code = state->procedure();
  state->procedure = nullptr;  // release what the procedure captured on its own thread
  return state->exit_code;
}

}  // namespace

std::unique_ptr<Thread> Thread::CreateSuspended(Procedure procedure) {
  std::shared_ptr<State> state;
  std::unique_ptr<std::shared_ptr<State>> holder;
  try {
    state = std::make_shared<State>();  // its event may fail as well as its memory
    holder = std::make_unique<std::shared_ptr<State>>(state);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  state->procedure = std::move(procedure);
  state->handle = ::CreateThread(nullptr, 0, RunThread, holder.get(), CREATE_SUSPENDED, &state->id);
  if (state->handle == nullptr) return nullptr;
  holder.release();  // now the thread's
  InheritPriorityBoost(state->handle);
  return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

// A thread never resumed is let go with its cancel flag set, so it returns
// before touching the procedure; it is waited for like any other.
Thread::~Thread() {
  if (state_->handle == nullptr) return;
  if (!state_->resumed.exchange(true)) {
    state_->cancelled = true;
    ::ResumeThread(state_->handle);
  }
  if (state_->joined || state_->id == ::GetCurrentThreadId()) return;  // on its own thread: it runs on
  ::WaitForSingleObject(state_->handle, INFINITE);
}

ThreadId Thread::Id() const { return state_->id; }

bool Thread::Resume() {
  if (state_->handle == nullptr || state_->resumed.exchange(true)) return false;
  ::ResumeThread(state_->handle);
  state_->queue_ready.Wait(kInfinite);
  return true;
}

bool Thread::Join(std::uint32_t* exit_code) {
  if (state_->handle == nullptr || state_->joined || state_->id == ::GetCurrentThreadId()) return false;
  Resume();
  ::WaitForSingleObject(state_->handle, INFINITE);
  state_->joined = true;
  if (exit_code != nullptr) *exit_code = state_->exit_code;
  return true;
}

void Thread::Detach() { state_->joined = true; }

}  // namespace platform

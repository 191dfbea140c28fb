// Threads that start suspended, with small process-unique ids.
//
// Ids are positive 32-bit numbers, never 0, because callers keep them as
// plain ints (0 = none, -1 = invalid). On POSIX systems they are never reused
// within a process, as callers post messages to them long after a thread may
// have ended; on Windows they are the system's own thread ids, which the
// system's queues are addressed by, and the system may reuse an id once its
// thread has ended and every handle to it is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

using ThreadId = std::uint32_t;

// Id of the calling thread; on POSIX systems threads not created here get one
// on first use.
ThreadId CurrentThreadId();

// Sleeps the calling thread for `ms` milliseconds.
void SleepMs(std::uint32_t ms);

class Thread {
 public:
  using Procedure = std::function<std::uint32_t()>;

  // Creates a thread that does not run `procedure` until Resume(). Its id is
  // known at once, and it owns a message queue before the procedure runs,
  // so messages posted to it after Resume() are never lost.
  // Returns null when the system cannot create a thread.
  static std::unique_ptr<Thread> CreateSuspended(Procedure procedure);

  // A thread never resumed is released without running its procedure; a
  // running thread is joined, unless the destructor runs on that very thread,
  // in which case it is detached.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  ThreadId Id() const;

  // Lets the procedure run. Returns false when it was already resumed.
  bool Resume();

  // Waits for the procedure to return and yields its result. Joining an
  // unresumed thread resumes it first. Joining from the thread itself, or a
  // second time, returns false.
  bool Join(std::uint32_t* exit_code = nullptr);

  // Lets the thread run on without an owner (closing a thread handle).
  void Detach();

  struct State;

 private:
  explicit Thread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform

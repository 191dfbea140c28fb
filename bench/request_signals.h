// What a host or an SDK callback reports of one request, for the latency
// benches: when its first audio (or first mark) came and when it ended,
// from whichever thread reports them, with waits that give up after ten
// seconds so a broken build ends the bench instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class RequestSignals {
 public:
  void Reset() {
    std::lock_guard lock(mutex_);
    have_first_ = have_end_ = false;
  }
  // The first call of a request counts; later ones are ignored and wake
  // nobody: a callback that reports every block would otherwise wake the
  // waiting bench thread thousands of times a request, and that thread
  // would take the CPU from the request it measures.
  void First() {
    std::lock_guard lock(mutex_);
    if (have_first_) return;
    first_ = Clock::now();
    have_first_ = true;
    changed_.notify_all();
  }
  void End() {
    std::lock_guard lock(mutex_);
    end_ = Clock::now();
    have_end_ = true;
    changed_.notify_all();
  }
  // Each waits for its signal and gives its time; false on time-out.
  bool WaitFirst(Clock::time_point* when) { return Wait(&have_first_, first_, when); }
  bool WaitEnd(Clock::time_point* when = nullptr) { return Wait(&have_end_, end_, when); }

 private:
  bool Wait(const bool* flag, const Clock::time_point& time, Clock::time_point* when) {
    std::unique_lock lock(mutex_);
    const bool came = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return *flag; });
    if (when != nullptr) *when = time;
    return came;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point first_{};
  Clock::time_point end_{};
  bool have_first_ = false;
  bool have_end_ = false;
};

}  // namespace bench

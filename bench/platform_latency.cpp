// Round-trip latency of the platform layer's thread messages and events,
// against a bare std::condition_variable ping-pong measured in the same run.
//
// Each harness bounces a token between two threads N times; the figure is
// the mean time of one hop (half a round trip). Ratios above 1 mean the
// platform primitive is slower than the bare peer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr platform::MessageId kPing = platform::kMessageUser + 1;

double NanosPerHop(Clock::duration elapsed, int round_trips) {
  return std::chrono::duration<double, std::nano>(elapsed).count() / (2.0 * round_trips);
}

double MessageRoundTrips(int round_trips) {
  std::atomic<platform::ThreadId> main_id{platform::CurrentThreadId()};
  platform::EnsureMessageQueue();
  auto echo = platform::Thread::CreateSuspended([&] {
    platform::Message message;
    while (platform::GetThreadMessage(&message)) {
      platform::PostToThread(main_id, kPing, message.wParam, 0);
    }
    return 0u;
  });
  echo->Resume();
  platform::Message reply;
  auto start = Clock::now();
  for (int i = 0; i < round_trips; ++i) {
    platform::PostToThread(echo->Id(), kPing, static_cast<platform::WParam>(i), 0);
    platform::GetThreadMessage(&reply);
  }
  auto elapsed = Clock::now() - start;
  platform::PostToThread(echo->Id(), platform::kMessageQuit, 0, 0);
  echo->Join();
  return NanosPerHop(elapsed, round_trips);
}

double EventRoundTrips(int round_trips) {
  platform::Event ping, pong;
  std::atomic<bool> done{false};
  auto echo = platform::Thread::CreateSuspended([&] {
    while (true) {
      ping.Wait(platform::kInfinite);
      if (done.load()) return 0u;
      pong.Set();
    }
  });
  echo->Resume();
  auto start = Clock::now();
  for (int i = 0; i < round_trips; ++i) {
    ping.Set();
    pong.Wait(platform::kInfinite);
  }
  auto elapsed = Clock::now() - start;
  done = true;
  ping.Set();
  echo->Join();
  return NanosPerHop(elapsed, round_trips);
}

// The peer: two flags, one mutex, one condition variable each way.
double ConditionVariableRoundTrips(int round_trips) {
  std::mutex mutex;
  std::condition_variable ping_cv, pong_cv;
  bool ping = false, pong = false, done = false;
  std::thread echo([&] {
    std::unique_lock lock(mutex);
    while (true) {
      ping_cv.wait(lock, [&] { return ping || done; });
      if (done) return;
      ping = false;
      pong = true;
      pong_cv.notify_one();
    }
  });
  auto start = Clock::now();
  for (int i = 0; i < round_trips; ++i) {
    std::unique_lock lock(mutex);
    ping = true;
    ping_cv.notify_one();
    pong_cv.wait(lock, [&] { return pong; });
    pong = false;
  }
  auto elapsed = Clock::now() - start;
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ping_cv.notify_one();
  echo.join();
  return NanosPerHop(elapsed, round_trips);
}

}  // namespace

int main(int argc, char** argv) {
  const int round_trips = argc > 1 ? std::atoi(argv[1]) : 20000;
  // Warm up threads and caches once, then measure the three in turn.
  ConditionVariableRoundTrips(round_trips / 10 + 1);
  const double peer = ConditionVariableRoundTrips(round_trips);
  const double message = MessageRoundTrips(round_trips);
  const double event = EventRoundTrips(round_trips);
  std::printf("round trips: %d\n", round_trips);
  std::printf("%-34s %10.0f ns/hop\n", "std::condition_variable (peer)", peer);
  std::printf("%-34s %10.0f ns/hop  ratio %.2f\n", "thread message post -> get", message,
              message / peer);
  std::printf("%-34s %10.0f ns/hop  ratio %.2f\n", "event set -> wake", event, event / peer);
  return 0;
}

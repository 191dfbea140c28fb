// What the playback library's suites share: the device each test picks,
// test audio, reading a captured WAV file, a host's notify thread and a
// recorder for the events a player sends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "nxplay/nxplay.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

namespace nxplay_test {

inline constexpr int kRate = 16000;
inline constexpr PLAY_FORMAT kMono16 = {1, 16, kRate, -1};

// Each test picks its devices; the variable is restored afterwards.
class DeviceTest : public ::testing::Test {
 protected:
  void UseDevice(const std::string& device) { device_.Set(device); }

  // A WAV capture file of this test's own, removed first.
  std::string CapturePath(const std::string& name) {
    const std::string path = ::testing::TempDir() + "nxplay_" + name + ".wav";
    std::remove(path.c_str());
    return path;
  }

 private:
  lorvane::test::ScopedEnv device_{"LORVANE_AUDIO_DEVICE"};
};

// Audio whose bytes differ from piece to piece, so a lost, repeated or
// misplaced piece shows in a capture.
inline std::vector<char> Tone(int samples, int seed) {
  std::vector<char> pcm(static_cast<size_t>(samples) * 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
  return pcm;
}

// The data chunk of a WAV file.
inline std::vector<char> WavData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &file[at + 4], 4);
    if (std::memcmp(&file[at], "data", 4) == 0) {
      const size_t end = std::min(file.size(), at + 8 + size);
      return std::vector<char>(file.begin() + static_cast<long>(at + 8),
                               file.begin() + static_cast<long>(end));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// A thread that only waits for WM_QUIT, as a host's notify thread does.
class NotifyThread {
 public:
  explicit NotifyThread(int tenthsOfSecond = 100) {
    thread_ = platform::Thread::CreateSuspended([this, tenthsOfSecond] {
      // Bounded, so that a library that never posts fails the test instead
      // of hanging it.
      for (int waited = 0; waited < tenthsOfSecond; ++waited) {
        platform::Message message;
        if (platform::WaitThreadMessage(100) && platform::PeekThreadMessage(&message, true) &&
            message.message == platform::kMessageQuit) {
          quitOrder_ = ++g_quits;
          quit_ = true;
          return 0u;
        }
      }
      return 0u;
    });
    thread_->Resume();
  }
  int32_t Id() const { return static_cast<int32_t>(thread_->Id()); }
  bool QuitSoFar() const { return quit_; }
  // Among all notify threads, which one was told first (1), second (2)...
  int QuitOrder() const { return quitOrder_; }
  // True when WM_QUIT arrived within the thread's waiting time.
  bool AwaitQuit() {
    thread_->Join();
    return quit_;
  }

 private:
  std::unique_ptr<platform::Thread> thread_;
  std::atomic<bool> quit_{false};
  std::atomic<int> quitOrder_{0};
  static inline std::atomic<int> g_quits{0};
};

struct Recorded {
  int32_t id;
  EVENT_PARAM param;
  std::thread::id thread;
};

// Events as a player sends them, from whichever thread.
class EventLog {
 public:
  static void Callback(void* user, int32_t id, EVENT_PARAM* param) {
    static_cast<EventLog*>(user)->Add(id, *param);
  }

  void Add(int32_t id, const EVENT_PARAM& param) {
    std::lock_guard lock(mutex_);
    events_.push_back({id, param, std::this_thread::get_id()});
    changed_.notify_all();
  }

  // Waits until `count` events have come; the bound only keeps a broken
  // library from hanging the suite.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return events_.size() >= count; });
  }

  std::vector<Recorded> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<int32_t> Ids() const {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> ids;
    for (const Recorded& event : events_) ids.push_back(event.id);
    return ids;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Recorded> events_;
};

}  // namespace nxplay_test

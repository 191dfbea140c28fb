// The per-thread message queues and the directory that finds them by id.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/event.h"
#include "platform/message_queue.h"

namespace platform::posix_detail {

class ThreadQueue {
 public:
  void Post(const Message& message) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(message);
    }
    arrived_cv_.notify_one();
  }

  bool Peek(Message* out, bool remove) {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return false;
    TakeFront(out, remove);
    return true;
  }

  void Get(Message* out) {
    std::unique_lock lock(mutex_);
    arrived_cv_.wait(lock, [this] { return !messages_.empty(); });
    TakeFront(out, true);
  }

  bool WaitFor(std::uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    auto has_message = [this] { return !messages_.empty(); };
    if (timeout_ms == kInfinite) {
      arrived_cv_.wait(lock, has_message);
      return true;
    }
    return arrived_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), has_message);
  }

 private:
  void TakeFront(Message* out, bool remove) {
    if (out != nullptr) *out = messages_.front();
    if (remove) messages_.pop_front();
  }

  std::mutex mutex_;
  std::condition_variable arrived_cv_;
  std::deque<Message> messages_;
};

// Queues by thread id. Posting looks a queue up under a shared lock; the
// queue itself is shared so a post may finish while its thread ends.
class QueueDirectory {
 public:
  std::shared_ptr<ThreadQueue> FindOrAdd(ThreadId id) {
    std::unique_lock lock(mutex_);
    auto& queue = queues_[id];
    if (!queue) queue = std::make_shared<ThreadQueue>();
    return queue;
  }

  void Remove(ThreadId id) {
    std::unique_lock lock(mutex_);
    queues_.erase(id);
  }

  std::shared_ptr<ThreadQueue> Find(ThreadId id) {
    std::shared_lock lock(mutex_);
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : it->second;
  }

 private:
  std::shared_mutex mutex_;
  std::unordered_map<ThreadId, std::shared_ptr<ThreadQueue>> queues_;
};

}  // namespace platform::posix_detail

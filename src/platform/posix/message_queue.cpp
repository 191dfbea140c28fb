#include "platform/message_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/event.h"
#include "platform/posix/message_queue_registry.h"

namespace platform {
namespace {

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
  static QueueDirectory& Instance() {
    // Never destroyed: threads may end (and unregister) during static
    // destruction of the process.
    static auto* directory = new QueueDirectory;
    return *directory;
  }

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

// The calling thread's queue; unregistered when the thread ends.
class OwnQueue {
 public:
  ThreadQueue& Get() {
    if (!queue_) {
      id_ = CurrentThreadId();
      queue_ = QueueDirectory::Instance().FindOrAdd(id_);
    }
    return *queue_;
  }

  ~OwnQueue() {
    if (queue_) QueueDirectory::Instance().Remove(id_);
  }

 private:
  ThreadId id_ = 0;
  std::shared_ptr<ThreadQueue> queue_;
};

thread_local OwnQueue t_own_queue;

}  // namespace

void CreateMessageQueueFor(ThreadId thread_id) { QueueDirectory::Instance().FindOrAdd(thread_id); }

void DiscardMessageQueueOf(ThreadId thread_id) { QueueDirectory::Instance().Remove(thread_id); }

bool PostThreadMessage(ThreadId thread_id, MessageId message, WParam wparam, LParam lparam) {
  std::shared_ptr<ThreadQueue> queue = QueueDirectory::Instance().Find(thread_id);
  if (!queue) return false;
  queue->Post(Message{message, wparam, lparam});
  return true;
}

void EnsureMessageQueue() { t_own_queue.Get(); }

bool PeekMessage(Message* out, bool remove) { return t_own_queue.Get().Peek(out, remove); }

bool GetMessage(Message* out) {
  Message message;
  t_own_queue.Get().Get(&message);
  if (out != nullptr) *out = message;
  return message.message != WM_QUIT;
}

bool WaitMessage(std::uint32_t timeout_ms) { return t_own_queue.Get().WaitFor(timeout_ms); }

}  // namespace platform

/*
 * Gives each thread a queue held in the process-wide registry under its thread id. Posters find
 * the queue there by id, while the owning thread reaches it through a thread-local OwnQueue that
 * fetches it on first use, adopting one that CreateMessageQueueFor registered earlier, and removes
 * it when the thread exits.
 */
#include "platform/message_queue.h"

#include <memory>

#include "platform/posix/message_queue_registry.h"
#include "platform/posix/process_wide.h"

namespace platform {
namespace {

// The calling thread's queue; unregistered when the thread ends.
class OwnQueue {
 public:
  posix_detail::ThreadQueue& Get() {
    if (!queue_) {
      id_ = CurrentThreadId();
      queue_ = posix_detail::ProcessWide().queues.FindOrAdd(id_);
    }
    return *queue_;
  }

  ~OwnQueue() {
    if (queue_) posix_detail::ProcessWide().queues.Remove(id_);
  }

 private:
  ThreadId id_ = 0;
  // Shared with the registry, so a poster holding the queue keeps it alive even after the registry
  // drops it.
  std::shared_ptr<posix_detail::ThreadQueue> queue_;
};

thread_local OwnQueue t_own_queue;

}  // namespace

void CreateMessageQueueFor(ThreadId thread_id) { posix_detail::ProcessWide().queues.FindOrAdd(thread_id); }

void DiscardMessageQueueOf(ThreadId thread_id) { posix_detail::ProcessWide().queues.Remove(thread_id); }

bool PostToThread(ThreadId thread_id, MessageId message, WParam wparam, LParam lparam) {
  std::shared_ptr<posix_detail::ThreadQueue> queue = posix_detail::ProcessWide().queues.Find(thread_id);
  if (!queue) return false;
  queue->Post(Message{message, wparam, lparam});
  return true;
}

void EnsureMessageQueue() { t_own_queue.Get(); }

bool PeekThreadMessage(Message* out, bool remove) { return t_own_queue.Get().Peek(out, remove); }

bool GetThreadMessage(Message* out) {
  Message message;
  // The message is taken even when out is null; WM_QUIT is detected from the local copy.
  t_own_queue.Get().Get(&message);
  if (out != nullptr) *out = message;
  return message.message != kMessageQuit;
}

bool WaitThreadMessage(std::uint32_t timeout_ms) { return t_own_queue.Get().WaitFor(timeout_ms); }

}  // namespace platform

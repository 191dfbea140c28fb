// A library with its own static copy of the platform layer, as libnxplay and
// the plug-in each have one. The cross-library test loads two of these.
#include "module_export.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

#define PROBE_EXPORT TEST_LIBRARY_EXPORT

PROBE_EXPORT std::uint32_t probe_current_thread_id() { return platform::CurrentThreadId(); }

PROBE_EXPORT int probe_post(std::uint32_t thread_id, std::uint32_t message, std::uintptr_t wparam) {
  return platform::PostToThread(thread_id, message, wparam, 0) ? 1 : 0;
}

// Waits up to `timeout_ms` for a message on the calling thread's queue and
// returns its number (0 when none came), with its wParam in `wparam`.
PROBE_EXPORT std::uint32_t probe_wait_message(std::uint32_t timeout_ms, std::uintptr_t* wparam) {
  if (!platform::WaitThreadMessage(timeout_ms)) return 0;
  platform::Message message;
  if (!platform::PeekThreadMessage(&message, true)) return 0;
  *wparam = message.wParam;
  return message.message;
}

// Creates a thread in this library that waits for one message and reports it.
PROBE_EXPORT std::uint32_t probe_thread_waiting_for_message(std::uint32_t* received,
                                                            std::uintptr_t* wparam,
                                                            void** handle) {
  auto thread = platform::Thread::CreateSuspended([received, wparam] {
    platform::Message message;
    platform::GetThreadMessage(&message);
    *wparam = message.wParam;
    *received = message.message;
    return 0u;
  });
  if (!thread) return 0;
  const std::uint32_t id = thread->Id();
  thread->Resume();
  *handle = thread.release();
  return id;
}

PROBE_EXPORT void probe_join(void* handle) { delete static_cast<platform::Thread*>(handle); }

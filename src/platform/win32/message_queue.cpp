// The system's thread message queues. Windows makes a thread's queue on its
// first call to a message function; PostThreadMessage to a thread without
// one fails, as the interface promises.
#include "platform/message_queue.h"

#include <windows.h>

#include <chrono>

#include "platform/event.h"

namespace platform {
namespace {

void FromNative(const MSG& native, Message* out) {
  if (out == nullptr) return;
  out->message = native.message;
  out->wParam = native.wParam;
  out->lParam = native.lParam;
}

}  // namespace

bool PostToThread(ThreadId thread_id, MessageId message, WParam wparam, LParam lparam) {
  return thread_id != 0 && ::PostThreadMessageA(thread_id, message, wparam, lparam) != FALSE;
}

// Peeking is what makes the system create the queue; the filter keeps the
// peek from looking at anything.
void EnsureMessageQueue() {
  MSG ignored;
  ::PeekMessageA(&ignored, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

bool PeekThreadMessage(Message* out, bool remove) {
  MSG native;
  if (!::PeekMessageA(&native, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE)) return false;
  FromNative(native, out);
  return true;
}

bool GetThreadMessage(Message* out) {
  MSG native{};
  const BOOL got = ::GetMessageA(&native, nullptr, 0, 0);
  if (got == -1) {
    // Only a bad window handle fails GetMessage; report it as the end.
    native.message = WM_QUIT;
  }
  FromNative(native, out);
  return got > 0;
}

// MWMO_INPUTAVAILABLE also counts messages that an earlier peek has already
// seen; without it a message peeked and left would not end the wait.
bool WaitThreadMessage(std::uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (PeekThreadMessage(nullptr, false)) return true;
    DWORD wait_ms = INFINITE;
    if (timeout_ms != kInfinite) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait_ms = static_cast<DWORD>(left);
    }
    const DWORD woken = ::MsgWaitForMultipleObjectsEx(0, nullptr, wait_ms, QS_ALLPOSTMESSAGE, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) return false;
    if (woken == WAIT_TIMEOUT) return PeekThreadMessage(nullptr, false);
  }
}

}  // namespace platform

// Priority-0 players play one at a time in order of opening, and so do
// priority-2 players; priority-1 players always play. The lists hold thread
// ids and are guarded by the library lock.
#include "nxplay_internal.h"
#include "platform/message_queue.h"

namespace {

struct TurnList {
  int32_t ids[kMaxPlayers];
  int32_t count;
};

TurnList g_queued;    // priority 0
TurnList g_priority;  // priority 2

TurnList* ListOf(int16_t priority) {
  if (priority == 0) {
    return &g_queued;
  }
  if (priority == 2) {
    return &g_priority;
  }
  return nullptr;
}

void WakeAll(const TurnList& list) {
  for (int32_t i = 0; i < list.count; ++i) {
    platform::PostToThread(static_cast<platform::ThreadId>(list.ids[i]), kMsgWake, 0, 0);
  }
}

}  // namespace

void nxplay_turns_join(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  TurnList* list = ListOf(slot->priority);
  if (list != nullptr && list->count < kMaxPlayers) {
    list->ids[list->count++] = slot->threadId;
  }
  // Priority-0 players pause for the first priority-2 player; they only
  // notice when woken.
  if (slot->priority == 2 && g_priority.count == 1) {
    WakeAll(g_queued);
  }
}

void nxplay_turns_leave(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  TurnList* list = ListOf(slot->priority);
  if (list == nullptr) {
    return;
  }
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->ids[i] != slot->threadId) {
      continue;
    }
    for (int32_t j = i + 1; j < list->count; ++j) {
      list->ids[j - 1] = list->ids[j];
    }
    --list->count;
    if (list == &g_priority && list->count == 0) {
      WakeAll(g_queued);  // they resume
    }
    // The new head sleeps until told that its turn has come.
    if (i == 0 && list->count > 0) {
      platform::PostToThread(static_cast<platform::ThreadId>(list->ids[0]), kMsgWake, 0, 0);
    }
    return;
  }
}

bool nxplay_turns_may_feed(const PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  const TurnList* list = ListOf(slot->priority);
  if (list == nullptr) {
    return slot->priority == 1;
  }
  return list->count > 0 && list->ids[0] == slot->threadId;
}

bool nxplay_turns_priority_waiting() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  return g_priority.count > 0;
}

void nxplay_turns_clear() {
  platform::CriticalSectionGuard hold(nxplay_lock());
  g_queued.count = 0;
  g_priority.count = 0;
}

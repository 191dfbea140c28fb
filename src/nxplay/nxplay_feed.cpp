// The feed step: what the play thread does whenever its message queue is
// empty. It writes what the player's turn and the queued PCM allow, and
// tells the thread whether another step could do more. A step that changes
// nothing would change nothing the next time either, until a message, new
// PCM or a turn change comes; all of those wake the thread, so it sleeps.
#include "nxplay_internal.h"

namespace {

// Plain feeding: the head of the queue is written whole as one block.
bool FeedPlain(PLAY_THREAD* slot) {
  PCM_NODE* head = nullptr;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    if (slot->pcmHead == nullptr) {
      return false;
    }
    head = slot->pcmHead;
    slot->pcmHead = head->next;
  }
  nxplay_device_write(slot, head->data, head->bytes);
  nxplay_queue_free_node(head);
  return true;
}

// What a synchronized pass reads and changes; equal before and after a pass
// means the pass did nothing.
struct FeedState {
  int32_t writtenCount;
  int32_t feedPage;
  int32_t feedEntry;
  int32_t heldEntry;
  int32_t heldBytes;
  int32_t queuedBytes;
  const PCM_NODE* head;
  int32_t headBytes;
  int32_t nodes;
  int16_t startStage;

  bool operator==(const FeedState&) const = default;
};

FeedState StateOf(const PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  return {slot->writtenCount,
          slot->feedPage,
          slot->feedEntry,
          slot->heldEntry,
          slot->heldBytes,
          slot->queuedBytes,
          slot->pcmHead,
          slot->pcmHead != nullptr ? slot->pcmHead->bytes : 0,
          nxplay_queue_node_count(slot),
          slot->startStage};
}

// The pass runs under the library lock; the start events it may raise reach
// the host only once the lock is free, and before the next pass writes the
// first block.
bool FeedSynchronized(PLAY_THREAD* slot) {
  const FeedState before = StateOf(slot);
  EventOutbox outbox;
  nxplay_feed_synchronized(slot);
  outbox.Deliver();
  return !(StateOf(slot) == before);
}

// A priority-0 player's device is held paused while any priority-2 player
// is open. The player goes on feeding the paused device while its turn lasts.
void FollowPriorityPlayers(PLAY_THREAD* slot) {
  const bool priorityWaiting = nxplay_turns_priority_waiting();
  if (slot->autoPaused != 0 && !priorityWaiting) {
    slot->waveOut->Restart();
    slot->autoPaused = 0;
  } else if (slot->autoPaused == 0 && priorityWaiting) {
    slot->waveOut->Pause();
    slot->autoPaused = 1;
  }
}

}  // namespace

bool nxplay_feed_step(PLAY_THREAD* slot) {
  if (slot->priority == 0) {
    FollowPriorityPlayers(slot);
  }
  if (!nxplay_turns_may_feed(slot)) {
    return false;
  }
  return slot->eventMask == 0 ? FeedPlain(slot) : FeedSynchronized(slot);
}

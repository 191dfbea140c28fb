// The synchronized feeder: writes the queued PCM entry by entry, one block
// per sync entry with audio, so that each block's done notice marks the
// moment the next entry starts to sound.
//
// The last entry with audio that the table holds so far may still grow, so
// it is held back: it is written once the table has grown past it, or, after
// the end of data, in a pass that finds it, and its size, unchanged from the
// pass before.
#include <algorithm>
#include <climits>

#include "nxplay_internal.h"

namespace {

int32_t BytesOf(const SYNC_ENTRY_COPY& entry) {
  return entry.nSamples > 0 && entry.nSamples <= INT32_MAX / 2 ? entry.nSamples * 2
                                                               : std::min(entry.nSamples, 0);
}

// The highest filled entry with audio; 0 when there is none.
int32_t LastWithAudio(const SYNC_PAGE& page) {
  for (int32_t i = std::min(page.wordNum, page.capacity) - 1; i >= 0; --i) {
    if (page.entries[i].nSamples > 0) {
      return i;
    }
  }
  return 0;
}

// The page to write from, moving on to the next page once this one is done.
SYNC_PAGE* FeedPage(PLAY_THREAD* slot) {
  SYNC_PAGE* page = nxplay_page_at(slot, slot->feedPage);
  if (page != nullptr && slot->feedEntry >= page->capacity) {
    ++slot->feedPage;
    slot->feedEntry = 0;
    page = nxplay_page_at(slot, slot->feedPage);
  }
  return page;
}

struct Pass {
  SYNC_PAGE* page;
  int32_t last;         // the entry held back
  int32_t examined;     // bytes of the entry looked at last
  int32_t offset;       // bytes of the head written so far
  int32_t written;      // bytes written in this pass
};

bool MayWrite(const PLAY_THREAD* slot, const Pass& pass, int32_t bytes, int32_t available) {
  if (int64_t{pass.offset} + bytes > available) {
    return false;
  }
  return slot->feedEntry < pass.last ||
         (slot->endOfData != 0 && pass.last == slot->heldEntry && bytes == slot->heldBytes);
}

// Before the first block, one pass sends the start events (held by the
// caller's outbox, which delivers them once the lock is released) and
// writes nothing; the next pass writes, after the host has had them.
// Returns true when this pass sent them.
bool TakeStartStage(PLAY_THREAD* slot, const Pass& pass) {
  if (slot->writtenCount != 0 || slot->callback == nullptr || slot->startStage == kStartAnnounced) {
    return false;
  }
  nxplay_send_start_events(slot, pass.page);
  slot->startStage = kStartAnnounced;
  return true;
}

void WriteEntry(PLAY_THREAD* slot, Pass* pass, const char* data, int32_t bytes) {
  nxplay_device_write(slot, data, bytes);
  ++slot->feedEntry;
  pass->offset += bytes;
  pass->written += bytes;
}

// Writes what the head holds, entry by entry; what was not written is
// carried in front of the next node. Returns the head's byte count once the
// pass is over (the new head's when the rest was carried over).
int32_t WriteEntries(PLAY_THREAD* slot, Pass* pass) {
  PCM_NODE* head = slot->pcmHead;
  const int32_t available = head->bytes;
  while (slot->feedEntry < pass->page->capacity && slot->stopRequest == 0) {
    const int32_t bytes = BytesOf(pass->page->entries[slot->feedEntry]);
    pass->examined = bytes;
    if (bytes <= 0) {
      if (slot->feedEntry >= pass->page->wordNum) {
        break;
      }
      ++slot->feedEntry;
      continue;
    }
    if (!MayWrite(slot, *pass, bytes, available) || TakeStartStage(slot, *pass)) {
      break;
    }
    WriteEntry(slot, pass, head->data + pass->offset, bytes);
    if (pass->offset == available) {
      slot->pcmHead = head->next;
      nxplay_queue_free_node(head);
      return available;
    }
    if (slot->feedEntry == pass->last + 1) {
      break;
    }
  }
  if (pass->offset > 0) {
    nxplay_queue_carry_rest(slot, pass->offset);
  }
  return slot->pcmHead != nullptr ? slot->pcmHead->bytes : 0;
}

// Work the next pass can do though no new PCM arrives: nodes still to be
// joined, or a finished page with audio left for the page after it. The
// byte count alone would call such a pass "nothing new" and stall the audio.
bool HasWorkLeft(const PLAY_THREAD* slot, const Pass& pass) {
  if (nxplay_queue_node_count(slot) > 1) {
    return true;
  }
  return slot->pcmHead != nullptr && slot->feedEntry >= pass.page->capacity &&
         pass.page->next != nullptr;
}

}  // namespace

int32_t nxplay_feed_synchronized(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  if (slot->pcmHead == nullptr || slot->pcmHead->bytes <= 0 ||
      nxplay_page_at(slot, slot->feedPage) == nullptr) {
    return 0;
  }
  if (slot->endOfData == 0 && nxplay_queue_total_bytes(slot) == slot->queuedBytes) {
    return 0;  // nothing new since the last pass
  }
  nxplay_queue_merge_head(slot);
  Pass pass{FeedPage(slot), 0, 0, 0, 0};
  if (pass.page == nullptr) {
    return 0;
  }
  // A page with a later page behind it is complete: the caller has started
  // its table again, so none of this page's entries can still grow, and
  // holding its last one back would stall the audio until the end of data.
  pass.last = pass.page->next != nullptr ? pass.page->capacity : LastWithAudio(*pass.page);
  const int16_t stageBefore = slot->startStage;
  const int32_t queued = WriteEntries(slot, &pass);
  slot->heldEntry = pass.last;
  slot->heldBytes = pass.examined;
  // After a start stage the same PCM is written by a later pass, which
  // must not take it for "nothing new".
  const bool tookStartStage = slot->startStage != stageBefore;
  slot->queuedBytes = tookStartStage || HasWorkLeft(slot, pass) ? -1 : queued;
  return pass.written;
}

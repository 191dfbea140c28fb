// The event dispatcher, run once per finished block in synchronized mode.
//
// Every entry with audio is one block, so when a block finishes, the entry
// after the one last reported is the one that starts sounding now: its
// word, sentence, segment change and the marks before it are reported.
// Entries without audio have no block of their own and are reported on the
// way to the next entry that has. The caller holds the library lock.
#include "nxplay_internal.h"

namespace {

struct Cursor {
  SYNC_PAGE* page;
  int32_t pageIndex;
  int32_t entry;
};

bool HasAudio(const SYNC_ENTRY_COPY& entry) { return entry.nSamples > 0; }

// Moves the event cursor to the next entry, onto the next page past the end
// of this one. False when there is no such page (yet).
bool Advance(PLAY_THREAD* slot, Cursor* at) {
  ++slot->eventEntry;
  if (slot->eventEntry >= at->page->capacity) {
    slot->eventEntry = 0;
    ++slot->eventPage;
    at->page = nxplay_page_at(slot, slot->eventPage);
    at->pageIndex = slot->eventPage;
    if (at->page == nullptr) {
      return false;
    }
  }
  at->entry = slot->eventEntry;
  // A page made from an empty table has no entry to stand on.
  return at->entry < at->page->capacity;
}

// The entry before the one at `at`: the previous entry of the page, or the
// last entry of the previous page; none before the very first.
const SYNC_ENTRY_COPY* PredecessorOf(const PLAY_THREAD* slot, const Cursor& at) {
  if (at.entry > 0) {
    return &at.page->entries[at.entry - 1];
  }
  const SYNC_PAGE* previous = nxplay_page_at(slot, at.pageIndex - 1);
  if (previous == nullptr || previous->capacity <= 0) {
    return nullptr;
  }
  return &previous->entries[previous->capacity - 1];
}

bool SentenceStarts(const Cursor& at, const SYNC_ENTRY_COPY& entry,
                    const SYNC_ENTRY_COPY* before, bool segmentChanged) {
  if (segmentChanged) {
    return true;
  }
  if (at.entry == 0) {
    return at.pageIndex == 0 || before == nullptr ||
           entry.nSentenceStart != before->nSentenceStart;
  }
  return entry.nSentenceStart != before->nSentenceStart ||
         entry.nSentenceEnd != before->nSentenceEnd;
}

// A new word, or the same span again (an entry that continues the word, or
// follows an empty one), is reported; a span that only grows or shrinks at
// one end is not.
bool WordStarts(const Cursor& at, const SYNC_ENTRY_COPY& entry, const SYNC_ENTRY_COPY* before) {
  if (at.entry == 0 || before == nullptr) {
    return true;
  }
  if (entry.nWordStart != before->nWordStart && entry.nWordEnd != before->nWordEnd) {
    return true;
  }
  return entry.nWordStart == before->nWordStart &&
         (entry.nWordEnd == before->nWordEnd || before->nWordStart == before->nWordEnd);
}

void ReportEntry(PLAY_THREAD* slot, const Cursor& at) {
  // Copies: a callback may hand the library a new table, which rewrites
  // the page in place.
  const SYNC_ENTRY_COPY entry = at.page->entries[at.entry];
  const SYNC_ENTRY_COPY* beforePointer = PredecessorOf(slot, at);
  SYNC_ENTRY_COPY before{};
  if (beforePointer != nullptr) {
    before = *beforePointer;
    if (before.nSegment != entry.nSegment) {
      slot->segmentChanged = 1;
    }
  }
  const bool segmentChanged = slot->segmentChanged != 0;
  const SYNC_ENTRY_COPY* predecessor = beforePointer != nullptr ? &before : nullptr;
  nxplay_send_marks_up_to(slot, entry.nWordStart);
  if ((slot->eventMask & kMaskSegment) != 0) {
    if (slot->segmentChanged != 0) {
      EVENT_PARAM param{};
      nxplay_send_masked(slot, kMaskSegment, &param);
    }
    slot->segmentChanged = 0;
  }
  if (SentenceStarts(at, entry, predecessor, segmentChanged)) {
    nxplay_send_sentence(slot, entry);
  }
  nxplay_send_marks_up_to(slot, entry.nWordStart);
  if (WordStarts(at, entry, predecessor)) {
    nxplay_send_word(slot, entry);
  }
}

// Past the entries the caller has filled: the request has no more words,
// so every mark left is reached.
bool PastFilled(const Cursor& at) { return at.entry >= at.page->wordNum; }

}  // namespace

void nxplay_dispatch_events(PLAY_THREAD* slot) {
  if (slot->eventMask == 0) {
    return;
  }
  slot->segmentChanged = 0;
  Cursor at{nxplay_page_at(slot, slot->eventPage), slot->eventPage, slot->eventEntry};
  if (at.page == nullptr || !Advance(slot, &at)) {
    return;
  }
  const bool haveCallback = slot->callback != nullptr;
  while (!HasAudio(at.page->entries[at.entry])) {
    if (haveCallback) {
      if (PastFilled(at)) {
        nxplay_flush_marks(slot);
      } else {
        ReportEntry(slot, at);
      }
    }
    if (PastFilled(at)) {
      break;
    }
    if (!Advance(slot, &at)) {
      return;
    }
  }
  if (!haveCallback) {
    return;
  }
  if (PastFilled(at)) {
    nxplay_flush_marks(slot);
    return;
  }
  ReportEntry(slot, at);
}

// Copies of the caller's sync table (the page list) and mark table. The
// caller may reuse its tables as soon as NXPlay_Play returns, so everything
// the feeder and the event dispatcher read later is copied here, under the
// library lock.
//
// The SDK fills its sync table as a ring: while it only grows, the last page
// is refreshed in place; once its count drops (it started again from the
// beginning), the entries past the new count still hold the end of the
// previous round, which completes the last page, and a new page begins.
// A page never holds more entries than it was made (or grown) for: copies
// into it are cut to its capacity.
#include <algorithm>
#include <cstring>

#include "nxplay_internal.h"

namespace {

int32_t WordNumOf(const SYNC_TABLE* table) {
  return std::clamp(table->nWordNum, 0, table->nCapacity);
}

SYNC_PAGE* LastPage(const PLAY_THREAD* slot, SYNC_PAGE** beforeLast) {
  SYNC_PAGE* previous = nullptr;
  SYNC_PAGE* page = slot->pages;
  while (page != nullptr && page->next != nullptr) {
    previous = page;
    page = page->next;
  }
  *beforeLast = previous;
  return page;
}

// Phoneme items are kept though nothing reads them; a count past the room
// an entry has, or a missing list, is cut rather than read past its end.
void CopyEntry(SYNC_ENTRY_COPY* to, const SYNC_ENTRY& from) {
  const int16_t count =
      from.pPhonemes == nullptr
          ? 0
          : static_cast<int16_t>(std::clamp<int>(from.nPhonemeNum, 0, NXAPI_MAX_PHONEMES_PER_WORD));
  to->nPhonemeNum = count;
  for (int16_t i = 0; i < count; ++i) {
    to->phonemes[i].nSamples = from.pPhonemes[i].nSamples;
    to->phonemes[i].nPhoneme = from.pPhonemes[i].nPhoneme;
  }
  to->nSamples = from.nSamples;
  to->nWordStart = from.nWordStart;
  to->nWordEnd = from.nWordEnd;
  to->nSentenceStart = from.nSentenceStart;
  to->nSentenceEnd = from.nSentenceEnd;
  to->nSegment = from.nSegment;
}

// Copies the table's entries [first, last) into the page, never past the
// page's own capacity (the table may have grown since the page was made).
void CopyEntries(SYNC_PAGE* page, const SYNC_TABLE* table, int32_t first, int32_t last) {
  last = std::min(last, page->capacity);
  for (int32_t i = first; i < last; ++i) {
    CopyEntry(&page->entries[i], table->pEntries[i]);
  }
}

void Append(PLAY_THREAD* slot, SYNC_PAGE* page) {
  SYNC_PAGE** tail = &slot->pages;
  while (*tail != nullptr) {
    tail = &(*tail)->next;
  }
  *tail = page;
  ++slot->pageCount;
}

SYNC_ENTRY_COPY* AllocateEntries(int32_t capacity) {
  return static_cast<SYNC_ENTRY_COPY*>(
      nxplay_alloc_zeroed(static_cast<std::size_t>(capacity), sizeof(SYNC_ENTRY_COPY)));
}

void Grow(SYNC_PAGE* page, SYNC_ENTRY_COPY* entries, int32_t capacity) {
  std::memcpy(entries, page->entries,
              static_cast<std::size_t>(page->capacity) * sizeof(SYNC_ENTRY_COPY));
  nxplay_free(page->entries);
  page->entries = entries;
  page->capacity = capacity;
}

}  // namespace

SYNC_PAGE* nxplay_page_at(const PLAY_THREAD* slot, int32_t index) {
  SYNC_PAGE* page = slot->pages;
  for (int32_t i = 0; page != nullptr && i < index; ++i) {
    page = page->next;
  }
  return index < 0 ? nullptr : page;
}

// A table without entries has nothing to copy and is left alone; one that
// claims entries it does not point to is refused.
bool nxplay_sync_table_is_valid(const SYNC_TABLE* table) {
  return table->nCapacity >= 0 && (table->nCapacity == 0 || table->pEntries != nullptr);
}

bool nxplay_mark_table_is_valid(const MARK_TABLE* table) {
  return table->nCount >= 0 && (table->nCount == 0 || table->pEntries != nullptr);
}

// A table that has grown since the last page was made grows that page
// (unless a new page begins), so its new entries have a place.
bool nxplay_pages_reserve(const PLAY_THREAD* slot, const SYNC_TABLE* table, PAGE_RESERVE* out) {
  *out = PAGE_RESERVE{};
  if (table->nCapacity == 0) {
    return true;
  }
  SYNC_PAGE* beforeLast = nullptr;
  const SYNC_PAGE* last = LastPage(slot, &beforeLast);
  if (last != nullptr && WordNumOf(table) >= last->wordNum) {
    if (table->nCapacity <= last->capacity) {
      return true;
    }
    out->grown = AllocateEntries(table->nCapacity);
    return out->grown != nullptr;
  }
  auto* made = static_cast<SYNC_PAGE*>(nxplay_alloc_zeroed(1, sizeof(SYNC_PAGE)));
  SYNC_ENTRY_COPY* entries = AllocateEntries(table->nCapacity);
  if (made == nullptr || entries == nullptr) {
    nxplay_free(made);
    nxplay_free(entries);
    return false;
  }
  made->entries = entries;
  made->capacity = table->nCapacity;
  out->page = made;
  return true;
}

void nxplay_pages_release_reserve(const PAGE_RESERVE& reserve) {
  nxplay_pages_free_page(reserve.page);
  nxplay_free(reserve.grown);
}

void nxplay_pages_take(PLAY_THREAD* slot, const SYNC_TABLE* table, const PAGE_RESERVE& reserve) {
  if (table->nCapacity == 0) {
    return;
  }
  const int32_t wordNum = WordNumOf(table);
  SYNC_PAGE* beforeLast = nullptr;
  SYNC_PAGE* last = LastPage(slot, &beforeLast);
  if (reserve.grown != nullptr) {
    Grow(last, reserve.grown, table->nCapacity);
  }
  SYNC_PAGE* reserved = reserve.page;
  if (reserved != nullptr) {
    if (last != nullptr) {
      CopyEntries(last, table, wordNum, table->nCapacity);
      last->wordNum = last->capacity;
    }
    CopyEntries(reserved, table, 0, wordNum);
    reserved->wordNum = wordNum;
    Append(slot, reserved);
    return;
  }
  if (beforeLast != nullptr) {
    CopyEntries(beforeLast, table, wordNum, table->nCapacity);
    beforeLast->wordNum = beforeLast->capacity;
  }
  CopyEntries(last, table, 0, wordNum);
  last->wordNum = std::min(wordNum, last->capacity);
}

void nxplay_pages_free_page(SYNC_PAGE* page) {
  if (page == nullptr) {
    return;
  }
  nxplay_free(page->entries);
  nxplay_free(page);
}

// Names are cut to the record's size and always end in a zero, whatever
// the caller's buffer held.
MARK_ENTRY* nxplay_marks_copy(const MARK_TABLE* table) {
  if (table->nCount == 0) {
    return nullptr;
  }
  auto* copy = static_cast<MARK_ENTRY*>(
      nxplay_alloc_zeroed(static_cast<std::size_t>(table->nCount), sizeof(MARK_ENTRY)));
  if (copy == nullptr) {
    return nullptr;
  }
  for (int32_t i = 0; i < table->nCount; ++i) {
    const MARK_ENTRY& from = table->pEntries[i];
    MARK_ENTRY& to = copy[i];
    to.nIndex = from.nIndex;
    to.nTextPos = from.nTextPos;
    to.nStreamOffset = from.nStreamOffset;
    to.nBufferOffset = from.nBufferOffset;
    const std::size_t length = strnlen(from.szName, sizeof to.szName - 1);
    std::memcpy(to.szName, from.szName, length);
    to.szName[length] = '\0';
  }
  return copy;
}

// The next-mark index stays: callers pass their whole table every time,
// with the marks already reported in their places.
void nxplay_marks_replace(PLAY_THREAD* slot, const MARK_TABLE* table, MARK_ENTRY* copy) {
  nxplay_free(slot->marks);
  slot->marks = copy;
  slot->markCount = copy != nullptr ? table->nCount : 0;
}

void nxplay_pages_discard(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  SYNC_PAGE* page = slot->pages;
  slot->pages = nullptr;
  slot->pageCount = 0;
  while (page != nullptr) {
    SYNC_PAGE* next = page->next;
    nxplay_pages_free_page(page);
    page = next;
  }
  nxplay_free(slot->marks);
  slot->marks = nullptr;
  slot->markCount = 0;
}

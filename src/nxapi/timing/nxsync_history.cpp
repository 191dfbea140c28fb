
#include "timing/nxsync_history.h"

#include <cstring>
#include <mutex>

#include "base/nxapi_memory.h"
#include "timing/nxapi_sync_table.h"

namespace {

void CopyEntry(SYNC_ENTRY& to, const SYNC_ENTRY& from) {
  PHONEME_ITEM* phonemes = to.pPhonemes;
  to = from;
  to.pPhonemes = phonemes;
  if (from.pPhonemes != nullptr && from.nPhonemeNum > 0) {
    std::memcpy(phonemes, from.pPhonemes, static_cast<std::size_t>(from.nPhonemeNum) * sizeof(PHONEME_ITEM));
  }
}

bool AppendPage(SYNC_HISTORY* history, int capacity) {
  auto* page = static_cast<SYNC_PAGE*>(nx_calloc(1, sizeof(SYNC_PAGE)));
  if (page == nullptr) return false;
  page->pTable = nxapi_sync_table_new(capacity);
  if (page->pTable == nullptr) {
    nx_free(page);
    return false;
  }
  if (history->pLast != nullptr) {
    history->pLast->pNext = page;
  } else {
    history->pFirst = page;
  }
  history->pLast = page;
  ++history->nPageCount;
  return true;
}

// Callers hold history pointers that the SDK frees with its request; the
// queries ask here first, so a pointer kept past its request is refused
// rather than read. The live histories are chained through themselves, so
// the list needs no storage of its own that could outlive the library
// (it is unloaded and reloaded by hosts) or be gone before the last free.
std::mutex g_liveMutex;
SYNC_HISTORY* g_liveHead = nullptr;

void Register(SYNC_HISTORY* history) {
  std::lock_guard lock(g_liveMutex);
  history->pNextLive = g_liveHead;
  if (g_liveHead != nullptr) g_liveHead->pPrevLive = history;
  g_liveHead = history;
}

void Unregister(SYNC_HISTORY* history) {
  std::lock_guard lock(g_liveMutex);
  if (history->pPrevLive != nullptr) {
    history->pPrevLive->pNextLive = history->pNextLive;
  } else {
    g_liveHead = history->pNextLive;
  }
  if (history->pNextLive != nullptr) history->pNextLive->pPrevLive = history->pPrevLive;
}

}  // namespace

SYNC_HISTORY* nxsync_history_new(double outputRatio) {
  auto* history = static_cast<SYNC_HISTORY*>(nx_calloc(1, sizeof(SYNC_HISTORY)));
  if (history == nullptr) return nullptr;
  history->dOutputRatio = outputRatio;
  Register(history);
  return history;
}

bool nxsync_history_alive(const SYNC_HISTORY* history) {
  if (history == nullptr) return false;
  std::lock_guard lock(g_liveMutex);
  for (const SYNC_HISTORY* live = g_liveHead; live != nullptr; live = live->pNextLive) {
    if (live == history) return true;
  }
  return false;
}

void nxsync_history_free(SYNC_HISTORY* history) {
  if (history == nullptr) return;
  Unregister(history);
  for (SYNC_PAGE* page = history->pFirst; page != nullptr;) {
    SYNC_PAGE* next = page->pNext;
    nxapi_sync_table_free(page->pTable);
    nx_free(page);
    page = next;
  }
  nx_free(history);
}

// The ring's nWordNum counts every word written, and word w sits at ring
// position w mod capacity until the ring comes round again. A page takes
// the words it has not copied yet; a full page is left alone from then on,
// so words the ring has since overwritten survive in the history.
bool nxsync_history_refresh(SYNC_HISTORY* history, const SYNC_TABLE* ring) {
  if (history == nullptr || ring == nullptr || ring->nCapacity < 1) return false;
  const int capacity = ring->nCapacity;
  if (history->pLast == nullptr && !AppendPage(history, capacity)) return false;
  for (;;) {
    SYNC_TABLE* page = history->pLast->pTable;
    const int page_start = (history->nPageCount - 1) * capacity;
    const int target = ring->nWordNum - page_start < capacity ? ring->nWordNum - page_start : capacity;
    for (int local = page->nWordNum; local < target; ++local) {
      CopyEntry(page->pEntries[local], ring->pEntries[(page_start + local) % capacity]);
    }
    if (target > page->nWordNum) page->nWordNum = target;
    page->nFirstWord = ring->nFirstWord;
    page->nLastWord = ring->nLastWord;
    if (ring->nWordNum - page_start <= capacity) return true;
    if (!AppendPage(history, capacity)) return false;
  }
}

int nxsync_history_word_count(const SYNC_HISTORY* history) {
  if (history == nullptr || history->pLast == nullptr) return 0;
  const int capacity = history->pLast->pTable->nCapacity;
  return (history->nPageCount - 1) * capacity + history->pLast->pTable->nWordNum;
}

const SYNC_ENTRY* nxsync_history_word(const SYNC_HISTORY* history, int index) {
  if (index < 0 || index >= nxsync_history_word_count(history)) return nullptr;
  const int capacity = history->pFirst->pTable->nCapacity;
  const SYNC_PAGE* page = history->pFirst;
  for (int skip = index / capacity; skip > 0 && page != nullptr; --skip) page = page->pNext;
  return page != nullptr ? &page->pTable->pEntries[index % capacity] : nullptr;
}

int nxsync_scale_samples(const SYNC_HISTORY* history, int samples) {
  if (history == nullptr || history->dOutputRatio <= 0.0 || history->dOutputRatio == 1.0) return samples;
  return static_cast<int>(samples * history->dOutputRatio + 0.5);
}


#include "timing/nxapi_sync_table.h"

#include <mutex>
#include <utility>

#include "base/nxapi_memory.h"

namespace {

// Tables of finished requests, kept for the next ones. A request starts
// three tables (its own, its word history's first page and its channel's),
// each as large as the engine's word limit allows: about 1.2 MB with the
// room for phonemes. Made anew for every request, they were most of what a
// short request allocated, all before its first frame. Three are kept,
// enough for one request at a time; NXAPI_Exit gives them back. None is
// kept while the host's allocation hooks are installed: a host may take its
// allocator away once its requests are done.
constexpr int kKeptTables = 3;

std::mutex g_keptLock;  // a leaf: nothing is called under it
SYNC_TABLE* g_kept[kKeptTables] = {};

SYNC_TABLE* TakeKept(int capacity) {
  std::lock_guard lock(g_keptLock);
  for (SYNC_TABLE*& kept : g_kept) {
    if (kept != nullptr && kept->nCapacity == capacity) return std::exchange(kept, nullptr);
  }
  return nullptr;
}

bool Keep(SYNC_TABLE* table) {
  if (nx_hosts_hooks_installed()) return false;
  std::lock_guard lock(g_keptLock);
  for (SYNC_TABLE*& kept : g_kept) {
    if (kept == nullptr) {
      kept = table;
      return true;
    }
  }
  return false;
}

// As nxapi_sync_table_new leaves a table: every entry zero but for its
// phoneme room, nothing written.
void Empty(SYNC_TABLE* table) {
  for (int i = 0; i < table->nCapacity; ++i) {
    PHONEME_ITEM* phonemes = table->pEntries[i].pPhonemes;
    table->pEntries[i] = SYNC_ENTRY{};
    table->pEntries[i].pPhonemes = phonemes;
  }
  table->nWordNum = 0;
  table->nFirstWord = table->nLastWord = -1;
}

void Destroy(SYNC_TABLE* table) {
  if (table->pEntries != nullptr) nx_free(table->pEntries[0].pPhonemes);
  nx_free(table->pEntries);
  nx_free(table);
}

}  // namespace

SYNC_TABLE* nxapi_sync_table_new(int capacity) {
  if (capacity < 1) return nullptr;
  if (SYNC_TABLE* kept = TakeKept(capacity)) {
    Empty(kept);
    return kept;
  }
  auto* table = static_cast<SYNC_TABLE*>(nx_calloc(1, sizeof(SYNC_TABLE)));
  if (table == nullptr) return nullptr;
  table->pEntries = static_cast<SYNC_ENTRY*>(nx_calloc(static_cast<std::size_t>(capacity), sizeof(SYNC_ENTRY)));
  // Phoneme room is not zeroed: an entry's nPhonemeNum says how many of its
  // items are real, and zeroing the room of every page would cost more than
  // the words themselves.
  auto* phonemes = static_cast<PHONEME_ITEM*>(nx_malloc(
      static_cast<std::size_t>(capacity) * NXAPI_MAX_PHONEMES_PER_WORD * sizeof(PHONEME_ITEM)));
  if (table->pEntries == nullptr || phonemes == nullptr) {
    nx_free(phonemes);
    nx_free(table->pEntries);
    nx_free(table);
    return nullptr;
  }
  for (int i = 0; i < capacity; ++i) table->pEntries[i].pPhonemes = phonemes + i * NXAPI_MAX_PHONEMES_PER_WORD;
  table->nCapacity = capacity;
  table->nFirstWord = table->nLastWord = -1;
  return table;
}

void nxapi_sync_table_free(SYNC_TABLE* table) {
  if (table == nullptr || Keep(table)) return;
  Destroy(table);
}

void nxapi_sync_tables_release_kept() {
  SYNC_TABLE* released[kKeptTables] = {};
  {
    std::lock_guard lock(g_keptLock);
    for (int i = 0; i < kKeptTables; ++i) released[i] = std::exchange(g_kept[i], nullptr);
  }
  for (SYNC_TABLE* table : released) {
    if (table != nullptr) Destroy(table);
  }
}

void nxapi_mark_table_free(MARK_TABLE* table) {
  if (table == nullptr) return;
  nx_free(table->pEntries);
  nx_free(table);
}

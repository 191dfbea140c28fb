
#include "timing/nxapi_sync_table.h"

#include "base/nxapi_memory.h"

SYNC_TABLE* nxapi_sync_table_new(int capacity) {
  if (capacity < 1) return nullptr;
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
  if (table == nullptr) return;
  if (table->pEntries != nullptr) nx_free(table->pEntries[0].pPhonemes);
  nx_free(table->pEntries);
  nx_free(table);
}

void nxapi_mark_table_free(MARK_TABLE* table) {
  if (table == nullptr) return;
  nx_free(table->pEntries);
  nx_free(table);
}


/*
 * Gives each channel the buffers the engine fills with word timing on every frame, then copies
 * that timing into the channel's own SYNC_TABLE. nxengine_prepare_frame_sync runs before a frame
 * call: qw voices get both forms, and nx voices get the new form or the old form according to
 * bNewSyncStructure. After the call, nxengine_collect_frame_sync rewrites the table with that
 * frame's words and shifts their offsets back by the leading pause tag's length (nTextOffset).
 * Freeing a channel drops only the table and keeps the engine buffers. nxengine_adopt_frame_sync
 * later resets those buffers for the same slot, or frees them through the slot that allocated
 * them, which must still be loaded.
 */
#include "loader/nxengine_frame_sync.h"

#include <algorithm>
#include <cstring>

#include "base/nxapi_memory.h"
#include "nxapi_process.h"
#include "timing/nxapi_sync_table.h"

namespace {

// Old-form engines do not say how many words a text may have; the table
// keeps this many before it wraps.
constexpr int kOldFormCapacity = 1000;

// Offsets in the engine's text become offsets in the caller's text: the
// leading pause tag is taken off, and what falls inside it counts as 0.
int32_t CallerOffset(int32_t engine_offset, int lead) {
  // With lead 26, engine offset 40 gives 14 and offset 10 gives 0.
  return std::max<int32_t>(0, engine_offset - lead);
}

SYNC_ENTRY& NextEntry(SYNC_TABLE& table) {
  // nWordNum keeps growing across frames, so positions continue around the ring: with capacity
  // 1000 and nWordNum 1002, the word lands at 2. nFirstWord is set only by the first word after
  // collect resets it.
  const int position = table.nWordNum % table.nCapacity;
  if (table.nFirstWord < 0) table.nFirstWord = position;
  table.nLastWord = position;
  ++table.nWordNum;
  return table.pEntries[position];
}

void AddNewFormWord(SYNC_TABLE& table, const NX_SYNC_WORD& word, int lead) {
  SYNC_ENTRY& entry = NextEntry(table);
  // The entry's own phoneme buffer is saved before the whole entry is overwritten below, and it is
  // reused.
  PHONEME_ITEM* phonemes = entry.pPhonemes;
  // Counts outside 0 to NXAPI_MAX_PHONEMES_PER_WORD are clamped; the stored count is 0 when the
  // engine gave no phonemes.
  const int count = std::clamp<int>(word.nPhonemeNum, 0, NXAPI_MAX_PHONEMES_PER_WORD);
  if (word.pPhonemes != nullptr && count > 0) {
    std::memcpy(phonemes, word.pPhonemes, static_cast<std::size_t>(count) * sizeof(PHONEME_ITEM));
  }
  entry = SYNC_ENTRY{static_cast<int16_t>(word.pPhonemes != nullptr ? count : 0), phonemes,
                     word.nSamples, CallerOffset(word.nWordStart, lead), CallerOffset(word.nWordEnd, lead),
                     CallerOffset(word.nSentenceStart, lead), CallerOffset(word.nSentenceEnd, lead),
                     word.nSegment, 0};
}

void AddOldFormWord(SYNC_TABLE& table, const NX_SYNC_WORD_OLD& word, int lead) {
  SYNC_ENTRY& entry = NextEntry(table);
  // The old form has no phonemes or segment, so both become 0 and the buffer pointer is kept.
  entry = SYNC_ENTRY{0, entry.pPhonemes, word.nSamples, CallerOffset(word.nWordStart, lead),
                     CallerOffset(word.nWordEnd, lead), CallerOffset(word.nSentenceStart, lead),
                     CallerOffset(word.nSentenceEnd, lead), 0, 0};
}

void CollectNewForm(SYNC_TABLE& table, const NX_SYNC_INFO_NEW& sync, int lead) {
  // Any out-of-range index from the engine drops this frame's words rather than reading outside
  // its array.
  if (sync.pWords == nullptr || sync.nMaxWordNum <= 0 || sync.nFirstWord < 0 || sync.nLastWord < 0 ||
      sync.nFirstWord >= sync.nMaxWordNum || sync.nLastWord >= sync.nMaxWordNum) {
    return;
  }
  // The engine's ring may wrap inside one frame: then the last index is
  // below the first.
  int index = sync.nFirstWord;
  while (true) {
    AddNewFormWord(table, sync.pWords[index], lead);
    if (index == sync.nLastWord) break;
    index = (index + 1) % sync.nMaxWordNum;
  }
}

void CollectOldForm(SYNC_TABLE& table, const NX_SYNC_INFO_OLD& sync, int lead) {
  // The word count is clamped to the fixed array of the old form.
  const int count = std::clamp(sync.nWordNum, 0, NX_SYNC_OLD_MAX_WORDS);
  for (int i = 0; i < count; ++i) AddOldFormWord(table, sync.words[i], lead);
}

}  // namespace

bool nxengine_prepare_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, void** sync_old,
                                 void** sync_new) {
  const bool qw = IsQwVendor(slot.szVendor);
  // The new form comes from the engine's allocator and is made once per channel; the old form is
  // zero-filled here. Only a failed old-form allocation returns false.
  if ((qw || slot.bNewSyncStructure) && channel.pEngineSyncNew == nullptr &&
      slot.nx.lpNX_AllocSyncInfo_New != nullptr) {
    channel.pEngineSyncNew = slot.nx.lpNX_AllocSyncInfo_New();
  }
  if ((qw || !slot.bNewSyncStructure) && channel.pEngineSyncOld == nullptr) {
    channel.pEngineSyncOld = nx_calloc(1, sizeof(NX_SYNC_INFO_OLD));
    if (channel.pEngineSyncOld == nullptr) return false;
  }
  *sync_new = (qw || slot.bNewSyncStructure) ? channel.pEngineSyncNew : nullptr;
  *sync_old = (qw || !slot.bNewSyncStructure) ? channel.pEngineSyncOld : nullptr;
  return true;
}

void nxengine_collect_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, void* sync_old,
                                 void* sync_new) {
  // The new form is read only when it was passed; otherwise the old form is read.
  const bool use_new = sync_new != nullptr && (IsQwVendor(slot.szVendor) || slot.bNewSyncStructure);
  if (channel.pSyncTable == nullptr) {
    // The table's capacity is fixed when it is first created, from the engine's nMaxWordNum, or
    // 1000 when that is missing or not positive.
    const int capacity = use_new ? static_cast<const NX_SYNC_INFO_NEW*>(sync_new)->nMaxWordNum : kOldFormCapacity;
    channel.pSyncTable = nxapi_sync_table_new(capacity > 0 ? capacity : kOldFormCapacity);
    if (channel.pSyncTable == nullptr) return;
  }
  SYNC_TABLE& table = *channel.pSyncTable;
  // Resetting the bounds makes nFirstWord and nLastWord describe only this frame's words.
  table.nFirstWord = table.nLastWord = -1;
  if (use_new) {
    CollectNewForm(table, *static_cast<const NX_SYNC_INFO_NEW*>(sync_new), channel.nTextOffset);
  } else if (sync_old != nullptr) {
    CollectOldForm(table, *static_cast<const NX_SYNC_INFO_OLD*>(sync_old), channel.nTextOffset);
  }
}

void nxengine_keep_frame_sync(NX_CHANNEL& channel) {
  // Only the table is freed; the engine buffers stay for the next channel of the same engine.
  nxapi_sync_table_free(channel.pSyncTable);
  channel.pSyncTable = nullptr;
}

void nxengine_adopt_frame_sync(int slot_index, NX_CHANNEL& channel) {
  // Nothing was kept, so there is nothing to reset or free.
  if (channel.pEngineSyncNew == nullptr && channel.pEngineSyncOld == nullptr) return;
  if (channel.nPrevEngine != slot_index) {
    // Structures are only kept while their engine is loaded.
    nxengine_free_frame_sync(g_Process.EngineSlots[channel.nPrevEngine], channel);
    return;
  }
  const NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  // Reuse by the same slot resets the new form through the engine and zeroes the old form.
  if (channel.pEngineSyncNew != nullptr && slot.nx.lpNX_InitSyncInfo_New != nullptr) {
    slot.nx.lpNX_InitSyncInfo_New(channel.pEngineSyncNew);
  }
  if (channel.pEngineSyncOld != nullptr) std::memset(channel.pEngineSyncOld, 0, sizeof(NX_SYNC_INFO_OLD));
}

void nxengine_free_frame_sync(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel) {
  // The new form goes back through the allocating engine's free function; the old form, the table
  // and the mark table are freed here, and every pointer is nulled.
  if (channel.pEngineSyncNew != nullptr && slot.nx.lpNX_FreeSyncInfo_New != nullptr) {
    slot.nx.lpNX_FreeSyncInfo_New(channel.pEngineSyncNew);
  }
  channel.pEngineSyncNew = nullptr;
  nx_free(channel.pEngineSyncOld);
  channel.pEngineSyncOld = nullptr;
  nxapi_sync_table_free(channel.pSyncTable);
  channel.pSyncTable = nullptr;
  nxapi_mark_table_free(channel.pMarkTable);
  channel.pMarkTable = nullptr;
}

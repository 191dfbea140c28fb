#include "espeak_sync.h"

#include <algorithm>
#include <cstring>

#include "espeak_engine.h"
#include "module_memory.h"

namespace {

constexpr uint32_t kSyncMagic = 0x45535059;  // "ESPY"

// One allocation, so that the structure is whole whichever free reaches it.
struct EspeakSyncBlock {
  NX_SYNC_INFO_NEW info;  // first: the block's address is the structure's
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  NX_SYNC_WORD words[ESPEAK_SYNC_MAX_WORDS];
  PHONEME_ITEM phonemes[ESPEAK_SYNC_MAX_WORDS][NXAPI_MAX_PHONEMES_PER_WORD];
};

void FillWord(NX_SYNC_WORD* word, const SyncEntry& entry) {
  const size_t count = std::min<size_t>(entry.phonemes.size(), NXAPI_MAX_PHONEMES_PER_WORD);
  if (word->pPhonemes != nullptr && count > 0) {
    std::memcpy(word->pPhonemes, entry.phonemes.data(), count * sizeof(PHONEME_ITEM));
  }
  word->nPhonemeNum = static_cast<int16_t>(word->pPhonemes != nullptr ? count : 0);
  word->nSamples = entry.samples;
  word->nWordStart = entry.word_start;
  word->nWordEnd = entry.word_end;
  word->nSentenceStart = entry.sentence_start;
  word->nSentenceEnd = entry.sentence_end;
  word->nSegment = 0;
  word->nReserved = 0;
}

}  // namespace

NX_SYNC_INFO_NEW* espeak_sync_allocate(void) {
  const ModuleBlock block = module_memory_allocate(sizeof(EspeakSyncBlock));
  if (block.pointer == nullptr) return nullptr;
  auto* sync = static_cast<EspeakSyncBlock*>(block.pointer);
  sync->magic = kSyncMagic;
  sync->release = block.release;
  sync->info.pWords = sync->words;
  sync->info.nMaxWordNum = ESPEAK_SYNC_MAX_WORDS;
  for (int32_t i = 0; i < ESPEAK_SYNC_MAX_WORDS; ++i) sync->words[i].pPhonemes = sync->phonemes[i];
  espeak_sync_clear(&sync->info);
  return &sync->info;
}

void espeak_sync_release(void* sync) {
  auto* block = static_cast<EspeakSyncBlock*>(sync);
  if (block == nullptr || block->magic != kSyncMagic) return;
  block->magic = 0;
  module_memory_release(block, block->release);
}

void espeak_sync_clear(NX_SYNC_INFO_NEW* sync) {
  if (sync == nullptr) return;
  sync->nWordNum = 0;
  sync->nFirstWord = -1;
  sync->nLastWord = -1;
}

void espeak_sync_report_new(NX_SYNC_INFO_NEW* sync, const std::vector<SyncEntry>& entries, int32_t entriesBefore) {
  const auto count = static_cast<int32_t>(entries.size());
  sync->nWordNum = entriesBefore + count;
  if (count == 0 || sync->pWords == nullptr || sync->nMaxWordNum <= 0) {
    sync->nFirstWord = -1;
    sync->nLastWord = -1;
    return;
  }
  const int32_t capacity = sync->nMaxWordNum;
  for (int32_t i = 0; i < count; ++i) FillWord(&sync->pWords[(entriesBefore + i) % capacity], entries[i]);
  sync->nFirstWord = entriesBefore % capacity;
  sync->nLastWord = (entriesBefore + count - 1) % capacity;
}

void espeak_sync_report_old(NX_SYNC_INFO_OLD* sync, const std::vector<SyncEntry>& entries) {
  const auto count = static_cast<int32_t>(std::min<size_t>(entries.size(), NX_SYNC_OLD_MAX_WORDS));
  sync->nWordNum = count;
  for (int32_t i = 0; i < count; ++i) {
    const SyncEntry& entry = entries[static_cast<size_t>(i)];
    sync->words[i] = NX_SYNC_WORD_OLD{entry.samples, entry.word_start, entry.word_end, entry.sentence_start,
                                      entry.sentence_end};
  }
}

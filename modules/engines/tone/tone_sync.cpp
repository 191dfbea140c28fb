#include "tone_sync.h"

#include <cstring>

#include "tone_engine.h"
#include "module_memory.h"

namespace {

constexpr uint32_t kSyncMagic = 0x544F4E53;  // "TONS"

// One allocation, so that the structure is whole whichever free reaches it.
struct ToneSyncBlock {
  NX_SYNC_INFO_NEW info;  // first: the block's address is the structure's
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  NX_SYNC_WORD words[TONE_SYNC_MAX_WORDS];
  PHONEME_ITEM phonemes[TONE_SYNC_MAX_WORDS][NXAPI_MAX_PHONEMES_PER_WORD];
};

int16_t PhonemeCode(unsigned char byte) { return static_cast<int16_t>(byte); }

int16_t SampaCode(unsigned char byte) {
  return static_cast<int16_t>((byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte);
}

int16_t VisemeCode(unsigned char byte) { return static_cast<int16_t>(byte % 16); }

void FillWord(NX_SYNC_WORD* word, const TonePlan* plan, const ToneEntry* entry) {
  word->nPhonemeNum = word->pPhonemes != nullptr ? tone_sync_phonemes(plan, entry, word->pPhonemes) : 0;
  word->nSamples = entry->totalSamples;
  word->nWordStart = entry->wordStart;
  word->nWordEnd = entry->wordEnd;
  word->nSentenceStart = entry->sentenceStart;
  word->nSentenceEnd = entry->sentenceEnd;
  word->nSegment = 0;
  word->nReserved = 0;
}

}  // namespace

NX_SYNC_INFO_NEW* tone_sync_allocate(void) {
  const ModuleBlock block = module_memory_allocate(sizeof(ToneSyncBlock));
  if (block.pointer == nullptr) return nullptr;
  ToneSyncBlock* sync = static_cast<ToneSyncBlock*>(block.pointer);
  sync->magic = kSyncMagic;
  sync->release = block.release;
  sync->info.pWords = sync->words;
  sync->info.nMaxWordNum = TONE_SYNC_MAX_WORDS;
  for (int32_t i = 0; i < TONE_SYNC_MAX_WORDS; ++i) sync->words[i].pPhonemes = sync->phonemes[i];
  tone_sync_clear(&sync->info);
  return &sync->info;
}

void tone_sync_release(void* sync) {
  ToneSyncBlock* block = static_cast<ToneSyncBlock*>(sync);
  if (block == nullptr || block->magic != kSyncMagic) return;
  block->magic = 0;
  module_memory_release(block, block->release);
}

void tone_sync_clear(NX_SYNC_INFO_NEW* sync) {
  if (sync == nullptr) return;
  sync->nWordNum = 0;
  sync->nFirstWord = -1;
  sync->nLastWord = -1;
  if (sync->pWords == nullptr) return;
  for (int32_t i = 0; i < sync->nMaxWordNum; ++i) {
    PHONEME_ITEM* phonemes = sync->pWords[i].pPhonemes;
    std::memset(&sync->pWords[i], 0, sizeof(NX_SYNC_WORD));
    sync->pWords[i].pPhonemes = phonemes;
  }
}

int tone_sync_is_usable(const NX_SYNC_INFO_NEW* sync) {
  return sync->pWords != nullptr && sync->nMaxWordNum >= TONE_FRAME_MAX_ENTRIES ? 1 : 0;
}

int16_t tone_sync_phonemes(const TonePlan* plan, const ToneEntry* entry, PHONEME_ITEM* items) {
  int32_t count = 1;
  if (entry->kind == TONE_ENTRY_WORD) {
    count = entry->wordEnd - entry->wordStart;
    if (count > NXAPI_MAX_PHONEMES_PER_WORD) count = NXAPI_MAX_PHONEMES_PER_WORD;
  }
  const int32_t share = entry->totalSamples / count;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char byte =
        entry->kind == TONE_ENTRY_WORD ? static_cast<unsigned char>(plan->text[entry->wordStart + i]) : 0;
    items[i].nSamples = (i == count - 1) ? entry->totalSamples - share * (count - 1) : share;
    items[i].nPhoneme = entry->kind == TONE_ENTRY_WORD ? PhonemeCode(byte) : 0;
    items[i].nSampa = entry->kind == TONE_ENTRY_WORD ? SampaCode(byte) : 0;
    items[i].nViseme = entry->kind == TONE_ENTRY_WORD ? VisemeCode(byte) : 0;
  }
  return static_cast<int16_t>(count);
}

void tone_sync_report_new(NX_SYNC_INFO_NEW* sync, const TonePlan* plan, int32_t first,
                          int32_t count, int32_t entriesBefore) {
  sync->nWordNum = entriesBefore + count;
  if (count == 0) {
    sync->nFirstWord = -1;
    sync->nLastWord = -1;
    return;
  }
  const int32_t capacity = sync->nMaxWordNum;
  for (int32_t i = 0; i < count; ++i) {
    FillWord(&sync->pWords[(entriesBefore + i) % capacity], plan, &plan->entries[first + i]);
  }
  sync->nFirstWord = entriesBefore % capacity;
  sync->nLastWord = (entriesBefore + count - 1) % capacity;
}

void tone_sync_report_old(NX_SYNC_INFO_OLD* sync, const TonePlan* plan, int32_t first,
                          int32_t count) {
  sync->nWordNum = count;
  for (int32_t i = 0; i < count; ++i) {
    const ToneEntry& entry = plan->entries[first + i];
    sync->words[i] = NX_SYNC_WORD_OLD{entry.totalSamples, entry.wordStart, entry.wordEnd,
                                      entry.sentenceStart, entry.sentenceEnd};
  }
}

/*
 * Builds the word-timing structure in one block from a library's memory: the structure with a
 * magic beside it, then the word slots, then each word's phoneme items, each part aligned for its
 * type. lrt_sync_allocate points every slot at its own run of phoneme items and empties the
 * structure. lrt_sync_place and lrt_sync_slot then treat the slots as a ring indexed modulo
 * nMaxWordNum, with `before` counting words of earlier frames. lrt_sync_release checks the magic
 * and zeroes it before freeing, so a second release of the same block finds no match.
 */
#include "lrt_sync.h"

#include <cstddef>
#include <cstring>

namespace {

// One allocation holds the structure, its words and their phoneme items,
// so the structure is whole whichever free reaches it. The structure comes
// first: the block's address is the structure's.
struct SyncHeader {
  NX_SYNC_INFO_NEW info;
  uint32_t magic;
};

// Rounds up to the next multiple, for example RoundUp(13, 8) = (13 + 7) / 8 * 8 = 16.
constexpr std::size_t RoundUp(std::size_t size, std::size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

constexpr std::size_t kWordsOffset = RoundUp(sizeof(SyncHeader), alignof(NX_SYNC_WORD));

std::size_t PhonemesOffset(std::size_t capacity) {
  return RoundUp(kWordsOffset + capacity * sizeof(NX_SYNC_WORD), alignof(PHONEME_ITEM));
}

}  // namespace

NX_SYNC_INFO_NEW* lrt_sync_allocate(LrtMemory* memory, int32_t capacity, uint32_t magic) {
  if (capacity < 1 || capacity > LRT_SYNC_MAX_CAPACITY) return nullptr;
  const auto words = static_cast<std::size_t>(capacity);
  const std::size_t phonemesOffset = PhonemesOffset(words);
  const std::size_t size = phonemesOffset + words * NXAPI_MAX_PHONEMES_PER_WORD * sizeof(PHONEME_ITEM);
  auto* bytes = static_cast<unsigned char*>(lrt_memory_allocate(memory, size));
  if (bytes == nullptr) return nullptr;
  // Zeroing leaves every timing field and phoneme item at zero until the engine writes it.
  std::memset(bytes, 0, size);
  auto* header = reinterpret_cast<SyncHeader*>(bytes);
  header->magic = magic;
  auto* slots = reinterpret_cast<NX_SYNC_WORD*>(bytes + kWordsOffset);
  auto* phonemes = reinterpret_cast<PHONEME_ITEM*>(bytes + phonemesOffset);
  for (std::size_t i = 0; i < words; ++i) slots[i].pPhonemes = phonemes + i * NXAPI_MAX_PHONEMES_PER_WORD;
  header->info.pWords = slots;
  header->info.nMaxWordNum = capacity;
  lrt_sync_clear(&header->info);
  return &header->info;
}

void lrt_sync_release(LrtMemory* memory, void* sync, uint32_t magic) {
  auto* header = static_cast<SyncHeader*>(sync);
  if (header == nullptr || header->magic != magic) return;
  header->magic = 0;
  lrt_memory_release(memory, header);
}

void lrt_sync_clear(NX_SYNC_INFO_NEW* sync) {
  if (sync == nullptr) return;
  sync->nWordNum = 0;
  sync->nFirstWord = -1;
  sync->nLastWord = -1;
}

void lrt_sync_place(NX_SYNC_INFO_NEW* sync, int32_t count, int32_t before) {
  sync->nWordNum = before + count;
  if (count == 0) {
    sync->nFirstWord = -1;
    sync->nLastWord = -1;
    return;
  }
  // For example, with capacity 10, before 8 and count 4, the total is 12, the first word is at 8
  // and the last at 11 % 10 = 1, so the frame wraps around the ring.
  sync->nFirstWord = before % sync->nMaxWordNum;
  sync->nLastWord = (before + count - 1) % sync->nMaxWordNum;
}

NX_SYNC_WORD* lrt_sync_slot(NX_SYNC_INFO_NEW* sync, int32_t before, int32_t index) {
  // Uses the same modulo as lrt_sync_place, so index 0 lands on nFirstWord and index count - 1 on
  // nLastWord.
  return &sync->pWords[(before + index) % sync->nMaxWordNum];
}

void lrt_sync_set_timing(NX_SYNC_WORD* word, const NX_SYNC_WORD_OLD& timing) {
  word->nSamples = timing.nSamples;
  word->nWordStart = timing.nWordStart;
  word->nWordEnd = timing.nWordEnd;
  word->nSentenceStart = timing.nSentenceStart;
  word->nSentenceEnd = timing.nSentenceEnd;
  word->nSegment = 0;
  word->nReserved = 0;
}

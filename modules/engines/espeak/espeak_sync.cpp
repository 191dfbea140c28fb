/*
 * Builds the host's word-sync structures from a frame's SyncEntry list. Allocation and release go
 * through lrt_sync with this module's memory and tag. The new form writes timings and phonemes
 * into ring slots located from the count of earlier entries. The old form copies timings only.
 */
#include "espeak_sync.h"

#include <algorithm>
#include <cstring>

#include "espeak_engine.h"
#include "lrt_sync.h"
#include "module_memory.h"

namespace {

constexpr uint32_t kSyncMagic = 0x45535059;  // "ESPY"

NX_SYNC_WORD_OLD TimingOf(const SyncEntry& entry) {
  return NX_SYNC_WORD_OLD{entry.samples, entry.word_start, entry.word_end, entry.sentence_start, entry.sentence_end};
}

void FillWord(NX_SYNC_WORD* word, const SyncEntry& entry) {
  const size_t count = std::min<size_t>(entry.phonemes.size(), NXAPI_MAX_PHONEMES_PER_WORD);
  // A slot without a phoneme buffer still gets its timing, with a phoneme count of zero.
  if (word->pPhonemes != nullptr && count > 0) {
    std::memcpy(word->pPhonemes, entry.phonemes.data(), count * sizeof(PHONEME_ITEM));
  }
  word->nPhonemeNum = static_cast<int16_t>(word->pPhonemes != nullptr ? count : 0);
  lrt_sync_set_timing(word, TimingOf(entry));
}

}  // namespace

NX_SYNC_INFO_NEW* espeak_sync_allocate(void) {
  return lrt_sync_allocate(module_memory(), ESPEAK_SYNC_MAX_WORDS, kSyncMagic);
}

void espeak_sync_release(void* sync) { lrt_sync_release(module_memory(), sync, kSyncMagic); }

void espeak_sync_clear(NX_SYNC_INFO_NEW* sync) { lrt_sync_clear(sync); }

void espeak_sync_report_new(NX_SYNC_INFO_NEW* sync, const std::vector<SyncEntry>& entries, int32_t entriesBefore) {
  const auto count = static_cast<int32_t>(entries.size());
  // A structure without a ring still learns the word count.
  if (sync->pWords == nullptr || sync->nMaxWordNum <= 0) {
    lrt_sync_place(sync, 0, entriesBefore + count);
    return;
  }
  // Slots are located from entriesBefore, the number of entries reported by earlier frames, so
  // successive frames fill the ring in order.
  for (int32_t i = 0; i < count; ++i) FillWord(lrt_sync_slot(sync, entriesBefore, i), entries[i]);
  lrt_sync_place(sync, count, entriesBefore);
}

void espeak_sync_report_old(NX_SYNC_INFO_OLD* sync, const std::vector<SyncEntry>& entries) {
  // Entries beyond NX_SYNC_OLD_MAX_WORDS are not reported in the old form.
  const auto count = static_cast<int32_t>(std::min<size_t>(entries.size(), NX_SYNC_OLD_MAX_WORDS));
  sync->nWordNum = count;
  for (int32_t i = 0; i < count; ++i) sync->words[i] = TimingOf(entries[static_cast<size_t>(i)]);
}

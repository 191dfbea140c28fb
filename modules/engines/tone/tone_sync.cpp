/*
 * Turns plan entries into word-timing reports for both sync forms. Each entry's timing is its
 * totalSamples with its word and sentence ranges. The new form also gets phoneme items: one per
 * word byte, capped, or a single item for a pause. Allocation, clearing, slot lookup and placement
 * go through lrt_sync with this module's magic.
 */
#include "tone_sync.h"

#include <cstring>

#include "lrt_sync.h"
#include "module_memory.h"
#include "tone_engine.h"

namespace {

constexpr uint32_t kSyncMagic = 0x544F4E53;  // "TONS"

int16_t PhonemeCode(unsigned char byte) { return static_cast<int16_t>(byte); }

// Lowercase ASCII letters become uppercase and other bytes pass through.
int16_t SampaCode(unsigned char byte) {
  return static_cast<int16_t>((byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte);
}

// For example, 'a' (97) gives viseme 1.
int16_t VisemeCode(unsigned char byte) { return static_cast<int16_t>(byte % 16); }

NX_SYNC_WORD_OLD TimingOf(const ToneEntry& entry) {
  return NX_SYNC_WORD_OLD{entry.totalSamples, entry.wordStart, entry.wordEnd, entry.sentenceStart, entry.sentenceEnd};
}

void FillWord(NX_SYNC_WORD* word, const TonePlan* plan, const ToneEntry* entry) {
  // Words without phoneme room report zero phonemes.
  word->nPhonemeNum = word->pPhonemes != nullptr ? tone_sync_phonemes(plan, entry, word->pPhonemes) : 0;
  lrt_sync_set_timing(word, TimingOf(*entry));
}

}  // namespace

NX_SYNC_INFO_NEW* tone_sync_allocate(void) {
  return lrt_sync_allocate(module_memory(), TONE_SYNC_MAX_WORDS, kSyncMagic);
}

void tone_sync_release(void* sync) { lrt_sync_release(module_memory(), sync, kSyncMagic); }

void tone_sync_clear(NX_SYNC_INFO_NEW* sync) {
  if (sync == nullptr) return;
  lrt_sync_clear(sync);
  // This engine also empties the words of the last text, keeping their
  // phoneme rooms.
  if (sync->pWords == nullptr) return;
  // The phoneme pointer is saved and restored around the memset, so the rooms allocated with the
  // structure stay usable.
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
  // Word entries always span at least one byte, so count is at least 1 and the division below is
  // safe.
  int32_t count = 1;
  if (entry->kind == TONE_ENTRY_WORD) {
    count = entry->wordEnd - entry->wordStart;
    if (count > NXAPI_MAX_PHONEMES_PER_WORD) count = NXAPI_MAX_PHONEMES_PER_WORD;
  }
  const int32_t share = entry->totalSamples / count;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char byte =
        entry->kind == TONE_ENTRY_WORD ? static_cast<unsigned char>(plan->text[entry->wordStart + i]) : 0;
    // The last item takes the remainder: 1001 samples over 4 items gives 250, 250, 250, 251.
    items[i].nSamples = (i == count - 1) ? entry->totalSamples - share * (count - 1) : share;
    items[i].nPhoneme = entry->kind == TONE_ENTRY_WORD ? PhonemeCode(byte) : 0;
    items[i].nSampa = entry->kind == TONE_ENTRY_WORD ? SampaCode(byte) : 0;
    items[i].nViseme = entry->kind == TONE_ENTRY_WORD ? VisemeCode(byte) : 0;
  }
  return static_cast<int16_t>(count);
}

void tone_sync_report_new(NX_SYNC_INFO_NEW* sync, const TonePlan* plan, int32_t first, int32_t count,
                          int32_t entriesBefore) {
  for (int32_t i = 0; i < count; ++i) {
    // Every slot is filled before lrt_sync_place is called with the count.
    FillWord(lrt_sync_slot(sync, entriesBefore, i), plan, &plan->entries[first + i]);
  }
  lrt_sync_place(sync, count, entriesBefore);
}

void tone_sync_report_old(NX_SYNC_INFO_OLD* sync, const TonePlan* plan, int32_t first, int32_t count) {
  // The old form gets timing only, with no phonemes.
  sync->nWordNum = count;
  for (int32_t i = 0; i < count; ++i) sync->words[i] = TimingOf(plan->entries[first + i]);
}

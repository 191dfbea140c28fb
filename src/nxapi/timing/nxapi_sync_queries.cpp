// Word, phoneme, SAMPA and viseme queries on a request's word history,
// and the handle's sync word limit and SSML error block.
#include "nxapi/nxapi_sync_queries.h"

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "handle/voice_info.h"
#include "modules/nxssml.h"
#include "nxapi/nxapi_errors.h"
#include "timing/nxsync_history.h"

namespace {

// The history carries no handle, so bad arguments go to the global record.
int InvalidParam() {
  NXLOG_E("Invalid param");
  return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
}

// Phoneme items a word really has: the count is bounded by the room each
// entry was allocated with.
int PhonemeCount(const SYNC_ENTRY& word) {
  if (word.pPhonemes == nullptr || word.nPhonemeNum < 0) return 0;
  return word.nPhonemeNum < NXAPI_MAX_PHONEMES_PER_WORD ? word.nPhonemeNum : NXAPI_MAX_PHONEMES_PER_WORD;
}

int WordPhonemeCount(const SYNC_HISTORY* history, int word) {
  const SYNC_ENTRY* entry = history != nullptr ? nxsync_history_word(history, word) : nullptr;
  if (entry == nullptr) return InvalidParam();
  return PhonemeCount(*entry);
}

// Phoneme `phoneme` of word `word`; null (after reporting) when either
// index is out of range.
const PHONEME_ITEM* FindPhoneme(const SYNC_HISTORY* history, int word, int phoneme, const PHONE_INFO* out) {
  const SYNC_ENTRY* entry = history != nullptr ? nxsync_history_word(history, word) : nullptr;
  if (entry == nullptr || out == nullptr || phoneme < 0 || phoneme >= PhonemeCount(*entry)) {
    InvalidParam();
    return nullptr;
  }
  return &entry->pPhonemes[phoneme];
}

enum class PhoneCode { kAll, kSampa, kViseme };

// The SAMPA and viseme records end after their one code at offset 8, so
// those variants write nothing past it.
int FillPhoneInfo(const SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out, PhoneCode code) {
  const PHONEME_ITEM* item = FindPhoneme(history, word, phoneme, out);
  if (item == nullptr) return NXAPI_INVALID_PARAM_ERROR;
  out->nIndex = phoneme;
  out->nSamples = nxsync_scale_samples(history, item->nSamples);
  switch (code) {
    case PhoneCode::kAll:
      out->nPhoneme = item->nPhoneme;
      out->nSampa = item->nSampa;
      out->nViseme = item->nViseme;
      break;
    case PhoneCode::kSampa:
      out->nPhoneme = item->nSampa;
      break;
    case PhoneCode::kViseme:
      out->nPhoneme = item->nViseme;
      break;
  }
  return 0;
}

int FillWordInfo(const SYNC_HISTORY* history, int index, WORD_INFO* out) {
  const SYNC_ENTRY* word = history != nullptr ? nxsync_history_word(history, index) : nullptr;
  if (word == nullptr || out == nullptr) return InvalidParam();
  out->nIndex = index;
  out->nSamples = nxsync_scale_samples(history, word->nSamples);
  out->nWordStart = word->nWordStart;
  out->nWordEnd = word->nWordEnd;
  out->nSentenceStart = word->nSentenceStart;
  out->nSentenceEnd = word->nSentenceEnd;
  out->nEndSample = nxsync_scale_samples(history, word->nEndSample);
  return 0;
}

// The latest addition's word range, kept on the last page; -1 for both
// while nothing has been added.
int LatestWordRange(const SYNC_HISTORY* history, int* first, int* last) {
  if (history == nullptr || first == nullptr || last == nullptr) return InvalidParam();
  const SYNC_TABLE* page = history->pLast != nullptr ? history->pLast->pTable : nullptr;
  *first = page != nullptr ? page->nFirstWord : -1;
  *last = page != nullptr ? page->nLastWord : -1;
  return 0;
}

// The history a caller passed, or null when it is not (or no longer) one
// the SDK keeps: a history ends with its request.
const SYNC_HISTORY* Live(const SYNC_HISTORY* history) { return nxsync_history_alive(history) ? history : nullptr; }

}  // namespace

int NXAPI_GetWordCount(SYNC_HISTORY* history) {
  return NxapiGuard(0, [&] { return nxsync_history_word_count(Live(history)); });
}

int NXAPI_GetWordIndex(SYNC_HISTORY* history, int* first, int* last) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] { return LatestWordRange(Live(history), first, last); });
}

int NXAPI_GetWordInfo(SYNC_HISTORY* history, int index, WORD_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] { return FillWordInfo(Live(history), index, out); });
}

int NXAPI_GetPhoneCount(SYNC_HISTORY* history, int word) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] { return WordPhonemeCount(Live(history), word); });
}

int NXAPI_GetSampaCount(SYNC_HISTORY* history, int word) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] { return WordPhonemeCount(Live(history), word); });
}

int NXAPI_GetVisemeCount(SYNC_HISTORY* history, int word) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] { return WordPhonemeCount(Live(history), word); });
}

int NXAPI_GetPhoneInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR,
                    [&] { return FillPhoneInfo(Live(history), word, phoneme, out, PhoneCode::kAll); });
}

int NXAPI_GetSampaInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR,
                    [&] { return FillPhoneInfo(Live(history), word, phoneme, out, PhoneCode::kSampa); });
}

int NXAPI_GetVisemeInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR,
                    [&] { return FillPhoneInfo(Live(history), word, phoneme, out, PhoneCode::kViseme); });
}

// A page holds one ring's worth of words; before the request's ring exists
// the handle's limit is what it will be sized with.
int NXAPI_GetMaxWordForSync(VOICE_INFO* handle) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (handle == nullptr) return NXAPI_INVALID_HANDLE();
    return handle->pSyncInfo != nullptr ? handle->pSyncInfo->nCapacity : static_cast<int>(handle->nMaxWords);
  });
}

NXSSML_ERROR_BLOCK* NXAPI_GetSSMLError(VOICE_INFO* handle) {
  return NxapiGuard<NXSSML_ERROR_BLOCK*>(nullptr, [&]() -> NXSSML_ERROR_BLOCK* {
    if (handle == nullptr) {
      NXAPI_INVALID_HANDLE();
      return nullptr;
    }
    return &handle->ssmlError;
  });
}

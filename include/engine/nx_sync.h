/* Word timing that engine modules report with each frame, in the two forms
 * the SDK reads: the new form (engine versions 3.12.5.0 and later, and the
 * qw wrapper) and the old form (earlier engines).
 *
 * Offsets are byte offsets into the text the engine was given; every sample
 * of a text belongs to exactly one word entry (pauses are entries too). */
#ifndef NX_SYNC_H
#define NX_SYNC_H

#include "nxapi/nxapi_platform.h"
#include "nxapi/nxapi_sync.h"

/* One word of the new form. Same layout as the SDK's SYNC_ENTRY. */
typedef struct NX_SYNC_WORD {
  int16_t nPhonemeNum;      /* phoneme items used, at most 100 */
  PHONEME_ITEM* pPhonemes;  /* room for NXAPI_MAX_PHONEMES_PER_WORD items */
  int32_t nSamples;
  int32_t nWordStart;
  int32_t nWordEnd;
  int32_t nSentenceStart;
  int32_t nSentenceEnd;
  int32_t nSegment;
  int32_t nReserved;
} NX_SYNC_WORD;

NXAPI_CHECK_SIZE(NX_SYNC_WORD, 48);
NXAPI_CHECK_OFFSET(NX_SYNC_WORD, nSamples, 16);

/* The new form, allocated by NX_AllocSyncInfo_New_<LANG> and freed by
 * NX_FreeSyncInfo_New_<LANG>. The words of a text form a ring of
 * nMaxWordNum entries; each frame call says which entries it added. */
typedef struct NX_SYNC_INFO_NEW {
  NX_SYNC_WORD* pWords;  /* nMaxWordNum entries */
  int32_t nMaxWordNum;   /* the maximum number of words per text; byte offset 8 */
  int32_t nWordNum;      /* words of the current text so far */
  int32_t nFirstWord;    /* ring index of the first word this frame added, -1 for none */
  int32_t nLastWord;     /* ring index of the last; below nFirstWord when the ring wrapped */
} NX_SYNC_INFO_NEW;

NXAPI_CHECK_OFFSET(NX_SYNC_INFO_NEW, pWords, 0);
NXAPI_CHECK_OFFSET(NX_SYNC_INFO_NEW, nMaxWordNum, 8);
NXAPI_CHECK_OFFSET(NX_SYNC_INFO_NEW, nWordNum, 12);

/* The old form: the caller's fixed record, rewritten by every frame call
 * with the words of that frame only. No phonemes, no segments. */
#define NX_SYNC_OLD_MAX_WORDS 64

typedef struct NX_SYNC_WORD_OLD {
  int32_t nSamples;
  int32_t nWordStart;
  int32_t nWordEnd;
  int32_t nSentenceStart;
  int32_t nSentenceEnd;
} NX_SYNC_WORD_OLD;

typedef struct NX_SYNC_INFO_OLD {
  int32_t nWordNum; /* words of this frame, at most NX_SYNC_OLD_MAX_WORDS */
  NX_SYNC_WORD_OLD words[NX_SYNC_OLD_MAX_WORDS];
} NX_SYNC_INFO_OLD;

#endif /* NX_SYNC_H */

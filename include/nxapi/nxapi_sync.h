/* Word and mark tables of a request, shared by the SDK, the playback
 * library and callers of the sync queries. */
#ifndef NXAPI_SYNC_H
#define NXAPI_SYNC_H

#include "nxapi/nxapi_platform.h"

#define NXAPI_MAX_PHONEMES_PER_WORD 100
#define NXAPI_MARK_NAME_SIZE 512

typedef struct PHONEME_ITEM {
  int32_t nSamples;
  int16_t nPhoneme;
  int16_t nSampa;
  int16_t nViseme;
} PHONEME_ITEM;

NXAPI_CHECK_SIZE(PHONEME_ITEM, 12);
NXAPI_CHECK_OFFSET(PHONEME_ITEM, nSamples, 0);
NXAPI_CHECK_OFFSET(PHONEME_ITEM, nPhoneme, 4);
NXAPI_CHECK_OFFSET(PHONEME_ITEM, nSampa, 6);
NXAPI_CHECK_OFFSET(PHONEME_ITEM, nViseme, 8);

typedef struct SYNC_ENTRY {
  int16_t nPhonemeNum;      /* phoneme items used, at most 100 */
  PHONEME_ITEM* pPhonemes;  /* room for 100 items */
  int32_t nSamples;         /* word length in samples */
  int32_t nWordStart;       /* word range in the caller's text */
  int32_t nWordEnd;
  int32_t nSentenceStart;   /* range of the enclosing sentence */
  int32_t nSentenceEnd;
  int32_t nSegment;
  int32_t nEndSample;       /* cumulative sample position of the word's end */
} SYNC_ENTRY;

NXAPI_CHECK_SIZE(SYNC_ENTRY, 48);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nPhonemeNum, 0);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, pPhonemes, 8);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nSamples, 16);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nWordStart, 20);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nWordEnd, 24);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nSentenceStart, 28);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nSentenceEnd, 32);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nSegment, 36);
NXAPI_CHECK_OFFSET(SYNC_ENTRY, nEndSample, 40);

/* A ring of words, sized once per request. */
typedef struct SYNC_TABLE {
  SYNC_ENTRY* pEntries;
  int32_t nWordNum;     /* entries written */
  int32_t nCapacity;    /* the request's maximum sync words */
  int32_t nFirstWord;   /* first and last word index of the latest addition */
  int32_t nLastWord;
} SYNC_TABLE;

NXAPI_CHECK_OFFSET(SYNC_TABLE, pEntries, 0);
NXAPI_CHECK_OFFSET(SYNC_TABLE, nWordNum, 8);
NXAPI_CHECK_OFFSET(SYNC_TABLE, nCapacity, 12);

typedef struct MARK_ENTRY {
  int32_t nIndex;         /* report index; -1 once consumed */
  int32_t nTextPos;       /* byte offset of the mark tag in the caller's text */
  int32_t nStreamOffset;  /* sample position in the request's audio */
  int32_t nBufferOffset;  /* sample position within the output block */
  char szName[NXAPI_MARK_NAME_SIZE];
} MARK_ENTRY;

typedef MARK_ENTRY MARK_INFO;

NXAPI_CHECK_SIZE(MARK_ENTRY, 528);
NXAPI_CHECK_OFFSET(MARK_ENTRY, nIndex, 0);
NXAPI_CHECK_OFFSET(MARK_ENTRY, nTextPos, 4);
NXAPI_CHECK_OFFSET(MARK_ENTRY, nStreamOffset, 8);
NXAPI_CHECK_OFFSET(MARK_ENTRY, nBufferOffset, 12);
NXAPI_CHECK_OFFSET(MARK_ENTRY, szName, 16);

typedef struct MARK_TABLE {
  int32_t nCount;
  MARK_ENTRY* pEntries;
  int32_t nFirstIndex;  /* first and last mark already placed */
  int32_t nLastIndex;
} MARK_TABLE;

NXAPI_CHECK_OFFSET(MARK_TABLE, nCount, 0);
NXAPI_CHECK_OFFSET(MARK_TABLE, pEntries, 8);

typedef struct WORD_INFO {
  int32_t nIndex;
  int32_t nSamples;
  int32_t nWordStart;
  int32_t nWordEnd;
  int32_t nSentenceStart;
  int32_t nSentenceEnd;
  int32_t nEndSample;
} WORD_INFO;

NXAPI_CHECK_SIZE(WORD_INFO, 28);

typedef struct PHONE_INFO {
  int32_t nIndex;
  int32_t nSamples;
  int16_t nPhoneme;  /* the SAMPA and viseme queries put their one code here */
  int16_t nSampa;
  int16_t nViseme;
} PHONE_INFO;

NXAPI_CHECK_OFFSET(PHONE_INFO, nPhoneme, 8);

#endif /* NXAPI_SYNC_H */

/* Marks, words, phonemes, SAMPA symbols and visemes of a request.
 *
 * The mark queries read the handle's mark table; the word and phoneme
 * queries read the paged word history (SYNC_HISTORY) that the pull API
 * hands out with each block. Sample values come back at the output rate.
 * Bad arguments give -1 (NXAPI_INVALID_PARAM_ERROR); a handle without a
 * mark table gives -12 (NXAPI_NODATA_ERROR). */
#ifndef NXAPI_SYNC_QUERIES_H
#define NXAPI_SYNC_QUERIES_H

#include "nxapi/nxapi_platform.h"
#include "nxapi/nxapi_sync.h"

typedef struct VOICE_INFO VOICE_INFO;
typedef struct SYNC_HISTORY SYNC_HISTORY;
struct NXSSML_ERROR_BLOCK;

/* Rebuilds the mark table from the request text; the number of marks, or a
 * negative code. */
NXAPI_EXPORT int NXAPI_InitMarkTable(VOICE_INFO* handle);

/* Marks reached in the current pull block, numbered 0.. for GetMarkInfo. */
NXAPI_EXPORT int NXAPI_GetMarkCount(VOICE_INFO* handle);
/* Numbers every mark 0.. and returns how many there are. */
NXAPI_EXPORT int NXAPI_GetMarkCountAll(VOICE_INFO* handle);
/* The first and last mark already given a place in the audio. */
NXAPI_EXPORT int NXAPI_GetMarkIndex(VOICE_INFO* handle, int* first, int* last);
/* Copies the mark numbered `index` and consumes it; 0 and `out` untouched
 * when no mark carries that number. */
NXAPI_EXPORT int NXAPI_GetMarkInfo(VOICE_INFO* handle, int index, MARK_INFO* out);
/* Copies the mark numbered `index` without consuming it. */
NXAPI_EXPORT int NXAPI_GetMarkInfoAll(VOICE_INFO* handle, int index, MARK_INFO* out);

NXAPI_EXPORT int NXAPI_GetWordCount(SYNC_HISTORY* history);
NXAPI_EXPORT int NXAPI_GetWordIndex(SYNC_HISTORY* history, int* first, int* last);
NXAPI_EXPORT int NXAPI_GetWordInfo(SYNC_HISTORY* history, int index, WORD_INFO* out);

/* Phoneme count of word `word` (the three variants agree). */
NXAPI_EXPORT int NXAPI_GetPhoneCount(SYNC_HISTORY* history, int word);
NXAPI_EXPORT int NXAPI_GetSampaCount(SYNC_HISTORY* history, int word);
NXAPI_EXPORT int NXAPI_GetVisemeCount(SYNC_HISTORY* history, int word);

/* GetPhoneInfo fills the whole PHONE_INFO. GetSampaInfo and GetVisemeInfo
 * fill only the index, the samples and their one code at offset 8
 * (nPhoneme), so a caller's smaller record of those three fields is safe. */
NXAPI_EXPORT int NXAPI_GetPhoneInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out);
NXAPI_EXPORT int NXAPI_GetSampaInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out);
NXAPI_EXPORT int NXAPI_GetVisemeInfo(SYNC_HISTORY* history, int word, int phoneme, PHONE_INFO* out);

/* Words a page of the history holds: the request's maximum sync words. */
NXAPI_EXPORT int NXAPI_GetMaxWordForSync(VOICE_INFO* handle);

/* The SSML parser's error block of the last request; null for no handle. */
NXAPI_EXPORT struct NXSSML_ERROR_BLOCK* NXAPI_GetSSMLError(VOICE_INFO* handle);

#endif /* NXAPI_SYNC_QUERIES_H */

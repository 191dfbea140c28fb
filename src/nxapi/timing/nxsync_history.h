// The paged word history of a request: every word the request has spoken,
// kept as copies of the request's word ring, so that word w is entry
// w mod capacity of page w / capacity. Handed to callers of the pull API
// and read by the word and phoneme queries.
#pragma once

#include "nxapi/nxapi_sync.h"

struct SYNC_PAGE {
  SYNC_TABLE* pTable;  // same capacity as the request's ring
  SYNC_PAGE* pNext;
};

struct SYNC_HISTORY {
  int nPageCount;
  double dOutputRatio;  // nOutputSampling / nSampling, 1.0 without conversion
  SYNC_PAGE* pFirst;
  SYNC_PAGE* pLast;
  SYNC_HISTORY* pPrevLive;  // the chain of live histories (nxsync_history_alive)
  SYNC_HISTORY* pNextLive;
};

// An empty history; null when out of memory.
SYNC_HISTORY* nxsync_history_new(double outputRatio);
void nxsync_history_free(SYNC_HISTORY* history);

// True while `history` is one that nxsync_history_new made and that has not
// been freed since.
bool nxsync_history_alive(const SYNC_HISTORY* history);

// Copies the ring into the last page: appends a page when there is none,
// or when the last one already holds a full ring (then the ring has begun
// again). False when a page cannot be allocated.
bool nxsync_history_refresh(SYNC_HISTORY* history, const SYNC_TABLE* ring);

// Words the history holds (across its pages), and word `index` of it (null
// outside 0..count-1).
int nxsync_history_word_count(const SYNC_HISTORY* history);
const SYNC_ENTRY* nxsync_history_word(const SYNC_HISTORY* history, int index);

// A sample value as callers see it: scaled by the output ratio and rounded
// (value x ratio + 0.5, truncated) when the ratio is positive and not 1.
int nxsync_scale_samples(const SYNC_HISTORY* history, int samples);

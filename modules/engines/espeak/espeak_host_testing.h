/* What the tests of the espeak modules may see of libnxespeak's synthesis
 * worker: counters, not controls. Exported for the test executables that
 * link the library; no module calls them. */
#ifndef ESPEAK_HOST_TESTING_H
#define ESPEAK_HOST_TESTING_H

#include <stdint.h>

#include "espeak_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NXESPEAK_WORKER_STATS {
  int64_t syntheses_started; /* taken up by the worker */
  int64_t syntheses_ended;   /* run to their end, stopped or dropped */
  int32_t queue_bound;       /* samples one channel's queue holds at most while no one else waits */
  int32_t queue_high_water;  /* the most samples a queue held under that bound since the last reset */
  int64_t overflow_chunks;   /* chunks queued past the bound because another caller waited */
  int64_t samples_queued;    /* all samples ever queued for readers */
  int32_t waiting_for_room;  /* 1 while the worker waits for a consumer to read */
} NXESPEAK_WORKER_STATS;

NXESPEAK_API void nxespeak_worker_stats(NXESPEAK_WORKER_STATS* stats);
NXESPEAK_API void nxespeak_worker_reset_high_water(void);

/* Returns once syntheses_started, syntheses_ended or waiting_for_room differ
 * from `seen`, or after timeout_ms: a test waits for the worker's state
 * without polling. */
NXESPEAK_API void nxespeak_worker_await_change(const NXESPEAK_WORKER_STATS* seen, int32_t timeout_ms);

/* Returns once every synthesis the worker took up has ended, or after
 * timeout_ms: a caller of espeak-ng itself (a bench) waits so for the
 * worker to be out of it. */
NXESPEAK_API void nxespeak_worker_await_idle(int32_t timeout_ms);

#ifdef __cplusplus
}
#endif

#endif /* ESPEAK_HOST_TESTING_H */

/* The playback library: plays 16-bit PCM on the sound device, one play
 * thread per player, and reports progress through an event callback. */
#ifndef NXPLAY_H
#define NXPLAY_H

#include "nxapi/nxapi_callbacks.h"
#include "nxapi/nxapi_events.h"
#include "nxapi/nxapi_sync.h"

typedef struct PLAY_FORMAT {
  int32_t nChannels;      /* low 16 bits go to the device format */
  int32_t nBitsPerSample; /* 8, 16, or another value (4 bytes per sample) */
  int32_t nSamplesPerSec;
  int32_t nDeviceId;      /* negative: the default device */
} PLAY_FORMAT;

NXAPI_CHECK_SIZE(PLAY_FORMAT, 16);

/* NXPlay_Open's error out when every one of the 1024 players is open (the
 * wave-out table's "already allocated"); NXPlay_Open then returns -1. */
#define NXPLAY_OPEN_ERROR_TABLE_FULL 4

typedef void (*NXPLAY_EVENT_CALLBACK)(void* user, int32_t id, EVENT_PARAM* param);

typedef int (*NXPLAY_OPEN_FUNC)(const PLAY_FORMAT* format, int16_t priority, void* user,
                                int32_t notifyThread, int16_t eventMask,
                                NXPLAY_EVENT_CALLBACK callback, int32_t* error);
typedef int (*NXPLAY_PLAY_FUNC)(int player, const void* pcm, int32_t bytes, const SYNC_TABLE* sync,
                                const MARK_TABLE* marks);
typedef int (*NXPLAY_STOP_FUNC)(int player);
typedef int (*NXPLAY_PAUSE_FUNC)(int player);
typedef int (*NXPLAY_RESTART_FUNC)(int player);
typedef int (*NXPLAY_CLOSE_FUNC)(int player, int32_t exitCode);
typedef int (*NXPLAY_GETVERSION_FUNC)(char* out);
typedef void (*NXPLAY_INITLOGGER_FUNC)(NXAPI_LOG_CALLBACK callback, int32_t level, void* user);
typedef void (*NXPLAY_SETEXTERNALMEMORYFUNC_FUNC)(NXAPI_MALLOC_FUNC allocate,
                                                  NXAPI_CALLOC_FUNC allocateZeroed,
                                                  NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release);

#endif /* NXPLAY_H */

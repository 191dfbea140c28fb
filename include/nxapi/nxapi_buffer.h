/* Pulling a request's audio block by block on the caller's own thread.
 *
 * Select buffer output with NXAPI_SetOutputBuffer (format 0 raw PCM, 1 to 4
 * raw encodings, 5 to 8 WAV), open a request with NXAPI_BufferOpen, call
 * NXAPI_GetBuffer or NXAPI_GetBuffer_Sync until it returns 0, release each
 * block with NXAPI_FreeBuffer, and end with NXAPI_BufferClose. No thread is
 * involved; one handle must not be pulled from two threads at once. */
#ifndef NXAPI_BUFFER_H
#define NXAPI_BUFFER_H

#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;
typedef struct SYNC_HISTORY SYNC_HISTORY;

/* Prepares a pull request. `size` is the block size in bytes: -1 the
 * engine's frame size, 0 the whole request as one block (the only size the
 * WAV formats 5 to 8 take). 0 or a negative code. */
NXAPI_EXPORT int NXAPI_BufferOpen(VOICE_INFO* handle, const char* text, int len, int nTextType, int size);

/* The next block: its byte count (> 0) with *block a new buffer for
 * NXAPI_FreeBuffer, 0 when the request is exhausted, or a negative code
 * (*block null in both cases). The plain variant drops the request's marks. */
NXAPI_EXPORT int NXAPI_GetBuffer(VOICE_INFO* handle, void** block);
/* As NXAPI_GetBuffer; *history receives the request's word history for the
 * word and phoneme queries, valid until NXAPI_BufferClose, and
 * NXAPI_GetMarkCount answers for the block just returned. */
NXAPI_EXPORT int NXAPI_GetBuffer_Sync(VOICE_INFO* handle, void** block, SYNC_HISTORY** history);

/* Releases a block; null is accepted. */
NXAPI_EXPORT void NXAPI_FreeBuffer(void* block);

/* Ends the pull request and releases all it holds. 0 or a negative code. */
NXAPI_EXPORT int NXAPI_BufferClose(VOICE_INFO* handle);

#endif /* NXAPI_BUFFER_H */

/* Event ids, the event record and the event callback.
 *
 * Each id is also its bit in a voice handle's 16-bit event mask. */
#ifndef NXAPI_EVENTS_H
#define NXAPI_EVENTS_H

#include "nxapi/nxapi_platform.h"

#define AUDIO_EVENT_PLAY_START 1    /* playback of a request started */
#define AUDIO_EVENT_PLAY_END 2      /* playback ended; nError = close result */
#define AUDIO_EVENT_SEGMENT 4       /* the segment of the spoken word changed */
#define AUDIO_EVENT_TTS_MARK 8      /* a mark was reached */
#define AUDIO_EVENT_WORD 16         /* a word is spoken */
#define AUDIO_EVENT_SENTENCE 32     /* a sentence starts */
#define AUDIO_EVENT_AUDIO_BUFFER 64 /* a block of audio for buffer output */
#define AUDIO_EVENT_SYNTH_END 128   /* synthesis of the request ended */
#define AUDIO_EVENT_FAILURE 256     /* the request failed; nError = code */
#define AUDIO_EVENT_READY_PLAY 512  /* the handle can take the next request */

#define NXAPI_EVENT_STRING_SIZE 256

/* Zeroed before every event; only the fields an event names are filled. */
typedef struct EVENT_PARAM {
  int32_t Id;                                 /* never set by the SDK */
  int32_t nTextStartOffset;                   /* byte offset in the caller's text */
  int32_t nTextEndOffset;                     /* byte offset in the caller's text */
  char szStrValue[NXAPI_EVENT_STRING_SIZE];   /* mark name, NUL-terminated */
  int32_t nOffsetInStream;                    /* samples from the start of the request */
  int32_t nOffsetInBuffer;                    /* samples within the current output block */
  int32_t nError;
  int32_t nBufferSize;                        /* bytes (audio buffer) or samples (word) */
  int32_t nReserved;
  void* pAudioBuffer;                         /* audio buffer event: the block's PCM */
} EVENT_PARAM;

NXAPI_CHECK_SIZE(EVENT_PARAM, 296);
NXAPI_CHECK_OFFSET(EVENT_PARAM, Id, 0);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nTextStartOffset, 4);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nTextEndOffset, 8);
NXAPI_CHECK_OFFSET(EVENT_PARAM, szStrValue, 12);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nOffsetInStream, 268);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nOffsetInBuffer, 272);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nError, 276);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nBufferSize, 280);
NXAPI_CHECK_OFFSET(EVENT_PARAM, nReserved, 284);
NXAPI_CHECK_OFFSET(EVENT_PARAM, pAudioBuffer, 288);

#endif /* NXAPI_EVENTS_H */

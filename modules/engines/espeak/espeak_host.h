/* The one binding of libespeak-ng in the process (libnxespeak.so). Every
 * language module (nx_eng.so, nx_ger.so, ...) links this library instead of
 * calling espeak-ng itself: espeak-ng keeps process-wide state (the current
 * voice, its parameters, the synth callback) and is not re-entrant, so all
 * calls into it must pass one lock, and a lock inside each module would not
 * be one lock. Each voice folder carries a copy next to its module; the
 * dynamic loader shares the first one loaded by its soname, so all modules
 * of a process meet in the same instance.
 *
 * Speech runs on one worker thread of this library, which serves the
 * channels of all modules in turn (see espeak_worker.h): a module submits
 * a text on a channel and reads its audio block by block as espeak-ng
 * produces it, so the first samples of a long sentence are heard before
 * espeak-ng has finished it. The worker lives here, beside the lock, because
 * one worker per module would again be several users of one espeak-ng. It
 * never calls into a module: a module unloaded with a channel still running
 * leaves nothing behind but a synthesis the worker drops at its next block.
 *
 * A plain C interface: the modules and this library are built together,
 * but nothing C++ (and no exception) crosses between them. */
#ifndef ESPEAK_HOST_H
#define ESPEAK_HOST_H

#include <espeak-ng/speak_lib.h>

#include "lrt_attributes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NXESPEAK_API LRT_EXPORT

/* Results. */
#define NXESPEAK_OK 0
#define NXESPEAK_STOPPED 1 /* the sink asked to stop, or the channel was abandoned */
#define NXESPEAK_MORE 2    /* channel read: one block delivered, more follows */
#define NXESPEAK_ERR_ARGUMENT (-1)
#define NXESPEAK_ERR_INIT (-2)      /* espeak-ng could not be initialized (no data folder) */
#define NXESPEAK_ERR_VOICE (-3)     /* espeak-ng does not know the voice */
#define NXESPEAK_ERR_SYNTHESIS (-4) /* espeak-ng refused the text */
#define NXESPEAK_ERR_MEMORY (-5)
#define NXESPEAK_ERR_CLOSED (-6) /* the library is shutting down (process exit) */

/* espeak-ng's own units: rate in words per minute, pitch 0..100 (50
 * normal), volume in percent (100 normal, above 100 amplifies). */
typedef struct NXESPEAK_PROSODY {
  int rate;
  int pitch;
  int volume;
  /* A user configuration's parameters, 0 being espeak-ng's default:
   * espeakWORDGAP (10 ms units), espeakINTONATION, espeakCAPITALS,
   * espeakPUNCTUATION. */
  int wordGap;
  int intonation;
  int capitals;
  int punctuation;
  /* 1: the text holds phoneme input between [[ and ]]. */
  int phonemes;
} NXESPEAK_PROSODY;

/* Where the blocks of a channel go when read: event gets every event
 * espeak-ng reports, before or with the audio it belongs to; audio gets the
 * block's samples. */
typedef struct NXESPEAK_SINK {
  void* context;
  int (*audio)(void* context, const short* samples, int count);
  void (*event)(void* context, const espeak_EVENT* event);
} NXESPEAK_SINK;

/* Receives the phoneme text of one clause at a time. */
typedef void (*NXESPEAK_APPEND)(void* context, const char* clause);

/* Output rate of espeak-ng in Hz (22050 for its own voices), or a negative
 * result when it cannot be initialized. */
NXESPEAK_API int nxespeak_sample_rate(void);

/* espeak-ng's version text and the data folder it found; "" when it could
 * not be initialized. */
NXESPEAK_API const char* nxespeak_version(void);
NXESPEAK_API const char* nxespeak_data_path(void);

/* NXESPEAK_OK when espeak-ng can select the voice (for example "en-us"). */
NXESPEAK_API int nxespeak_check_voice(const char* voice);

/* One stream of speech of a module (a thread slot of a language module, or
 * a file being written). Opened and closed by its owner; submit, read and
 * abandon may be called from different threads, read by one thread at a
 * time. */
typedef struct NXESPEAK_CHANNEL NXESPEAK_CHANNEL;

/* A new channel, or null when memory runs out. */
NXESPEAK_API NXESPEAK_CHANNEL* nxespeak_channel_open(void);

/* Abandons what the channel is doing and frees it. */
NXESPEAK_API void nxespeak_channel_close(NXESPEAK_CHANNEL* channel);

/* Queues the synthesis of a UTF-8 text (plain text: no SSML; phoneme input
 * only when the prosody says so) with a voice and prosody, the whole text in one run, replacing
 * whatever the channel was doing. endPause 1 keeps the pause espeak-ng puts
 * after a sentence, 0 drops it (for a text cut in the middle of a
 * sentence). NXESPEAK_OK or an error; the voice is checked when the
 * synthesis runs, and its error is what read then returns. */
NXESPEAK_API int nxespeak_channel_submit(NXESPEAK_CHANNEL* channel, const char* voice, const NXESPEAK_PROSODY* prosody,
                                         const char* text, int endPause);

/* As nxespeak_channel_submit, for the next piece of a text whose current
 * piece another channel is still synthesizing or reading: it runs as soon as
 * the worker is free, so espeak-ng goes on without waiting for the reader to
 * come back for it. Until its reader starts reading it does not count as a
 * synthesis waiting for its turn, so the piece before it keeps its queue
 * within the bound. */
NXESPEAK_API int nxespeak_channel_submit_ahead(NXESPEAK_CHANNEL* channel, const char* voice,
                                               const NXESPEAK_PROSODY* prosody, const char* text, int endPause);

/* Waits until at least minSamples samples of the submitted synthesis are
 * queued (at most half a queue's bound is waited for), or it has ended, and hands every queued block to the sink on the
 * caller's thread, in order: a block's events first (pointers inside them
 * other than the phoneme name are cleared), then its samples (the audio
 * result is ignored). NXESPEAK_MORE after blocks; once the synthesis has
 * ended and all of it was read, its result: NXESPEAK_OK, NXESPEAK_STOPPED
 * when abandoned meanwhile, or an error. NXESPEAK_ERR_ARGUMENT when nothing
 * was submitted. */
NXESPEAK_API int nxespeak_channel_read(NXESPEAK_CHANNEL* channel, int minSamples, const NXESPEAK_SINK* sink);

/* Drops the channel's synthesis: a running one stops within one espeak-ng
 * block, a queued one never starts, a waiting reader returns
 * NXESPEAK_STOPPED. Does not wait for the worker. */
NXESPEAK_API void nxespeak_channel_abandon(NXESPEAK_CHANNEL* channel);

/* Tells a module's exit-time cleanup, which also runs when the module is
 * merely unloaded, whether the process is exiting: nxespeak_watch_exit,
 * called once the module's own cleanup is registered, registers an exit
 * handler here (where it is never unloaded) that runs before that cleanup;
 * nxespeak_process_exiting answers 1 from then on. */
NXESPEAK_API void nxespeak_watch_exit(void);
NXESPEAK_API int nxespeak_process_exiting(void);

/* The phonemes of a UTF-8 text, one clause per append call: IPA in UTF-8
 * when ipa is 1, espeak-ng's ASCII phoneme names otherwise; words are
 * separated by blanks. */
NXESPEAK_API int nxespeak_text_to_phonemes(const char* voice, const char* text, int ipa, NXESPEAK_APPEND append,
                                           void* context);

#ifdef __cplusplus
}
#endif

#endif /* ESPEAK_HOST_H */

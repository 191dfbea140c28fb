/* The one binding of libespeak-ng in the process (libnxespeak.so). Every
 * language module (nx_eng.so, nx_ger.so, ...) links this library instead of
 * calling espeak-ng itself: espeak-ng keeps process-wide state (the current
 * voice, its parameters, the synth callback) and is not re-entrant, so all
 * calls into it must pass one lock, and a lock inside each module would not
 * be one lock. Each voice folder carries a copy next to its module; the
 * dynamic loader shares the first one loaded by its soname, so all modules
 * of a process meet in the same instance.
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
#define NXESPEAK_STOPPED 1            /* the sink asked to stop; the text was cut short */
#define NXESPEAK_ERR_ARGUMENT (-1)
#define NXESPEAK_ERR_INIT (-2)        /* espeak-ng could not be initialized (no data folder) */
#define NXESPEAK_ERR_VOICE (-3)       /* espeak-ng does not know the voice */
#define NXESPEAK_ERR_SYNTHESIS (-4)   /* espeak-ng refused the text */
#define NXESPEAK_ERR_MEMORY (-5)

/* espeak-ng's own units: rate in words per minute, pitch 0..100 (50
 * normal), volume in percent (100 normal, above 100 amplifies). */
typedef struct NXESPEAK_PROSODY {
  int rate;
  int pitch;
  int volume;
} NXESPEAK_PROSODY;

/* Where one synthesis goes. audio gets every block of samples in order and
 * returns 1 to stop synthesis at once (espeak_Cancel does not interrupt a
 * synchronous synthesis; the callback's answer does); event gets every
 * event espeak-ng reports, before or with the audio it belongs to.
 * Both run on the caller's thread, inside the lock. */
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

/* Synthesizes a UTF-8 text (plain text: no SSML, no phoneme input) with a
 * voice and prosody, the whole text in one run. endPause 1 keeps the pause
 * espeak-ng puts after a sentence, 0 drops it (for a text cut in the middle
 * of a sentence). NXESPEAK_OK, NXESPEAK_STOPPED or an error. */
NXESPEAK_API int nxespeak_synthesize(const char* voice, const NXESPEAK_PROSODY* prosody,
                                     const char* text, int endPause, const NXESPEAK_SINK* sink);

/* The phonemes of a UTF-8 text, one clause per append call: IPA in UTF-8
 * when ipa is 1, espeak-ng's ASCII phoneme names otherwise; words are
 * separated by blanks. */
NXESPEAK_API int nxespeak_text_to_phonemes(const char* voice, const char* text, int ipa,
                                           NXESPEAK_APPEND append, void* context);

#ifdef __cplusplus
}
#endif

#endif /* ESPEAK_HOST_H */

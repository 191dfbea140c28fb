/* What the engine would say, as text: the phonemes, the pronunciation or
 * the transcription of a text, prepared exactly as a synthesis request
 * would prepare it (lexicon rules, code conversion). Every output text is a
 * new zero-terminated buffer owned by the caller, released with
 * NXAPI_FreeBuffer. Phonemes, pronunciations and transcriptions release the
 * buffer *outText points to on entry (pass null or an earlier output) and
 * reset *outLen. The calls use the handle's request fields: do not run them
 * on a handle that is synthesizing. */
#ifndef NXAPI_TEXT_ANALYSIS_H
#define NXAPI_TEXT_ANALYSIS_H

#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;

/* Text type bits of the transcription calls, besides NXAPI_TEXT_*: the
 * engine text type 4, or 6 when 4 is not asked for. */
#define NXAPI_TEXT_ENGINE_TYPE4 0x0004
#define NXAPI_TEXT_ENGINE_TYPE6 0x0008

/* Phoneme formats the SDK decodes into UTF-8 (other values are the
 * engine's own and pass unchanged): the engine answers with
 * ";"-separated "&#xHHHH" references or decimal code points. */
#define NXAPI_PHONEME_FORMAT_HEX 1
#define NXAPI_PHONEME_FORMAT_DECIMAL 2

/* Status of the phoneme cut, written to *outLen while the call returns 0. */
#define NXAPI_PHONEME_CUT_NO_TEXT (-1)
#define NXAPI_PHONEME_CUT_UNTERMINATED (-2)
#define NXAPI_PHONEME_CUT_EMPTY (-3)

/* len: bytes of text, -1 for a zero-terminated text. 0 on success, a
 * negative code on failure. cut >= 1 keeps the phonemes up to the first
 * separator of the engine's language (blank, ".", "32;", line feed; for
 * "jpn" also "|", "124;", "&#x007C;"). Voices of the qw family answer
 * phonemes only (UTF-8 text). */
NXAPI_EXPORT int NXAPI_TextToPhoneme(VOICE_INFO* handle, const char* text, int len, int textType, int format,
                                     int* outLen, char** outText, int cut);
/* option is the engine's. */
NXAPI_EXPORT int NXAPI_TextToPron(VOICE_INFO* handle, const char* text, int len, int textType, int option, int* outLen,
                                  char** outText);
NXAPI_EXPORT int NXAPI_TextToTranscription(VOICE_INFO* handle, const char* text, int len, int textType, int* outLen,
                                           char** outText);
/* One transcription per voice segment of a text that may be SSML: returns
 * the number of segments K (1 for plain text) and stores two new arrays of
 * K + 1 entries, the lengths and the texts in segment order (the last entry
 * unused); release each text and both arrays with NXAPI_FreeBuffer. */
NXAPI_EXPORT int NXAPI_TextToTranscriptionEx(VOICE_INFO* handle, const char* text, int len, int textType, int** outLens,
                                             char*** outTexts);

#endif /* NXAPI_TEXT_ANALYSIS_H */

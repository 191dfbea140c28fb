/* The native interface of the effect library: handles opened on a preset,
 * buffers processed one call at a time, and raw or WAV files processed whole.
 * Failures also set errno: 22 bad argument, 2 not initialized or handle not
 * open, 10 no free handle. */
#ifndef NXEFFECT_VEAPI_H
#define NXEFFECT_VEAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEAPI_MAX_HANDLES 1024
#define VEAPI_PRESET_COUNT 14

/* Encodings of a handle's input and output bytes. */
#define VEAPI_ENCODING_PCM16 0 /* 16-bit signed PCM */
#define VEAPI_ENCODING_ALAW 1  /* G.711 A-law */
#define VEAPI_ENCODING_MULAW 2 /* G.711 mu-law */
#define VEAPI_ENCODING_ADPCM 3 /* 4-bit adaptive code, two samples per byte */
#define VEAPI_ENCODING_PCM8 4  /* 8-bit unsigned PCM */
#define VEAPI_ENCODING_COUNT 5

/* One open effect. Callers may set the factors, stage types and custom
 * fields between calls, so the layout is part of the interface: the library
 * checks every offset at compile time. */
typedef struct VEAPI_HANDLE {
  int16_t inUse;                   /* 0: 1 while open */
  const void* input;               /* 8: bytes of the current call */
  int32_t inputLength;             /* 16: in bytes */
  float pitchFactor;               /* 20: 1 unchanged; clamped to 0.5 .. 2 each call */
  float durationFactor;            /* 24: 1 unchanged */
  float reverbFactor;              /* 28: 0 off */
  float samplingRate;              /* 32: Hz */
  int32_t echoType;                /* 36 */
  int32_t feedbackEchoType;        /* 40 */
  int32_t modulatedDelayType;      /* 44 */
  int32_t shaperType;              /* 48 */
  int32_t vibratoType;             /* 52 */
  int32_t tremoloType;             /* 56 */
  int32_t sweptDelayType;          /* 60 */
  int32_t pitchSweep;              /* 64: non-zero sweeps the pitch call by call */
  int32_t doubleVoice;             /* 68: non-zero mixes octave-down and octave-up voices */
  int32_t outputLength;            /* 72: bytes, set by each buffer call */
  int32_t contextIndex;            /* 76: 0 .. 1023, fixed at initialization */
  int32_t encoding;                /* 80: VEAPI_ENCODING_* */
  int32_t customEchoDelay;         /* 84: ms */
  int32_t customEchoGain;          /* 88: percent */
  int32_t customFeedbackEchoDelay; /* 92: ms */
  int32_t customFeedbackEchoGain;  /* 96: percent */
  int32_t customVibratoRate;       /* 100: Hz */
  int32_t customVibratoDepth;      /* 104: ms */
  float customTremoloFloor;        /* 108: gain at the trough, 0 .. 1 */
  float customTremoloRate;         /* 112: Hz */
} VEAPI_HANDLE;

void VEAPI_INIT(void);
VEAPI_HANDLE* VEAPI_OPEN(int32_t preset, float samplingRate, int32_t encoding);
/* The output is owned by the handle: valid until its next call or close. */
void* VEAPI_BUFFER(VEAPI_HANDLE* handle, const void* input, int32_t length, int32_t* outputLength);
int VEAPI_CLOSE(VEAPI_HANDLE* handle);
void VEAPI_EXIT(void);
int VEAPI_FILE(const char* inputPath, const char* outputPath, int32_t preset, float samplingRate,
               int32_t encoding);
int VEAPI_WAVEFILE(const char* inputPath, const char* outputPath, int32_t preset);

#ifdef __cplusplus
}
#endif

#endif /* NXEFFECT_VEAPI_H */

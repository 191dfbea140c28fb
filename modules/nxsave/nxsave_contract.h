/* What the audio file writer module promises its callers, beyond the entry
 * point types in modules/nxsave.h. Input audio is always 16-bit signed
 * little-endian mono PCM.
 *
 * Format codes (fileFormat / format arguments):
 *   code  container  encoding                 bytes per sample  WAV tag
 *   0     raw        16-bit signed PCM        2                 -
 *   1     raw        G.711 mu-law             1                 -
 *   2     raw        G.711 A-law              1                 -
 *   3     raw        unsigned 8-bit PCM       1                 -
 *   4     raw        IMA ADPCM, 4 bits        1/2               -
 *   5     WAV        16-bit signed PCM        2                 1
 *   6     WAV        G.711 mu-law             1                 7
 *   7     WAV        G.711 A-law              1                 6
 *   8     WAV        unsigned 8-bit PCM       1                 1
 * Every other code is refused with NXSAVE_ERROR_FORMAT (or a null handle).
 * Raw IMA ADPCM packs two samples per byte, the earlier sample in the low
 * nibble (the WAV IMA order), with the standard 89-entry step table; the
 * stream starts from predictor 0 and step index 0 and has no block headers.
 * WAV files carry a 16-byte "fmt " chunk for PCM and an 18-byte one plus a
 * "fact" chunk (sample count) for mu-law and A-law.
 *
 * Rate texts (rateText), case-insensitive, whole text must match:
 *   - "8k" "08k" "11k" "16k" "22k" "44k" "48k": 8000, 8000, 11025, 16000,
 *     22050, 44100, 48000.
 *   - an engine type string: one letter and a two-digit rate code, "p16",
 *     "d22", "m08" (the SDK passes these when it does not resample); the
 *     codes are 08, 11, 16, 22, 44, 48 with the rates above.
 *   - a plain decimal number of Hz from 4000 to 192000 ("22050").
 * Anything else (null, empty, "12k", "16000Hz", "100") is refused with
 * NXSAVE_ERROR_RATE.
 *
 * Counts and sizes are in bytes except the Mix functions, which count
 * samples (int16_t or uint8_t elements). 16-bit input with an odd byte count
 * is refused: half a sample cannot be encoded.
 *
 * Entry points, where the types leave a choice:
 *   - NXSave_WriteFile returns the input bytes consumed. An IMA ADPCM file
 *     whose sample count ends odd gets its last code padded with a zero code
 *     by NXSave_CloseFile; WAV headers get their final sizes there too.
 *   - NXSave_ToBuffer takes codes 0 to 4 only. An odd IMA ADPCM sample waits
 *     in the file-information area for the next call, so a call may return 0
 *     with a null *out. Without an area every call is a whole stream.
 *   - NXSave_PCM2Wav takes codes 5 to 8 and wraps a payload that is already
 *     in the format's encoding: 16-bit PCM for 5, the output of
 *     NXSave_ToBuffer with code 1, 2 or 3 for 6, 7 or 8 (the SDK encodes
 *     first, then wraps). The result is the whole file image.
 *   - NXSave_Wav2PCM, NXSave_READ_AudioFile(Ex) decode anything libsndfile
 *     opens on its own (WAV with any of its encodings, AIFF, FLAC, ...);
 *     headerless raw files cannot be read, their rate being unknown.
 *     Channels are averaged to mono; the file's rate is kept.
 *   - NXSave_READ_AudioFileEx: *samplingRate is the wanted rate on the way
 *     in (0 or below keeps the file's rate; otherwise 4000 to 192000) and
 *     the result's rate on the way out. The rate is changed by linear
 *     interpolation without a low-pass filter; the result holds
 *     round(frames * wanted / fileRate) samples.
 *   - NXSave_Mix_Pcm16/08: `level` is a percentage of the source (100 as
 *     is, 0 silent, above 100 louder; negative refused); sums saturate.
 *   - NXSave_GetVersion writes "1.0.0.0, <__DATE__>" into a cleared
 *     100-byte buffer and returns 0.
 *
 * Buffers handed to the caller come from the hooks installed with
 * NXSave_SetExternalMemoryFunc (each null hook falls back to the C run-time's
 * own function) and are released with NXSave_Free through the free hook.
 * Install the hooks before any buffer is handed out: a buffer is released by
 * the hook current at the time of NXSave_Free.
 *
 * Different handles (and different file-information areas) may be used from
 * different threads at once; one handle must not be used by two threads at
 * the same time.
 */
#ifndef MODULES_NXSAVE_CONTRACT_H
#define MODULES_NXSAVE_CONTRACT_H

#include <stdint.h>

/* Error results. Every failing entry point leaves its inputs untouched and
 * sets no output pointer to a buffer. */
#define NXSAVE_ERROR_ARGUMENT (-1) /* null pointer, negative or odd size */
#define NXSAVE_ERROR_FORMAT (-2)   /* format code not accepted here */
#define NXSAVE_ERROR_RATE (-3)     /* unknown rate text or rate */
#define NXSAVE_ERROR_IO (-4)       /* file cannot be opened, written or read */
#define NXSAVE_ERROR_MEMORY (-5)   /* an allocation failed */
#define NXSAVE_ERROR_AUDIO (-6)    /* not audio libsndfile can decode, or too long */

#define NXSAVE_FORMAT_RAW_PCM16 0
#define NXSAVE_FORMAT_RAW_MULAW 1
#define NXSAVE_FORMAT_RAW_ALAW 2
#define NXSAVE_FORMAT_RAW_U8 3
#define NXSAVE_FORMAT_RAW_IMA_ADPCM 4
#define NXSAVE_FORMAT_WAV_PCM16 5
#define NXSAVE_FORMAT_WAV_MULAW 6
#define NXSAVE_FORMAT_WAV_ALAW 7
#define NXSAVE_FORMAT_WAV_U8 8

/* Size of the file-information area the SDK keeps per voice handle. */
#define NXSAVE_FILE_INFO_AREA_SIZE 131592

/* The module's view of the caller's file-information area, read and written
 * by NXSave_WriteFile and NXSave_ToBuffer. A zeroed area is a valid start;
 * the area may be null, which only loses the counts (and, for ToBuffer,
 * makes every IMA ADPCM call start a new stream).
 *
 * WriteFile: nFileId names the file the counts belong to (every opened file
 * gets a new id, never 0); when it differs from the handle's, the counts are
 * restarted, so the area need not be cleared between files.
 * ToBuffer: sequence 0 restarts the counts and the IMA ADPCM state; other
 * sequence numbers continue the stream.
 */
typedef struct NXSAVE_FILE_INFO {
  uint64_t nFileId;        /* file the counts belong to; 0 for buffer output */
  int32_t nFormat;         /* format code of the last call */
  int32_t nSampleRate;     /* header rate of the file; 0 for buffer output */
  int64_t nInputBytes;     /* 16-bit PCM bytes consumed so far */
  int64_t nOutputBytes;    /* encoded bytes produced so far */
  int32_t nLastSequence;   /* sequence number of the last ToBuffer call */
  int32_t nAdpcmPredictor; /* IMA ADPCM predicted sample, -32768..32767 */
  int32_t nAdpcmStepIndex; /* IMA ADPCM step index, 0..88 */
  int32_t bAdpcmHeld;      /* 1: one sample waits for its byte partner */
  int32_t nAdpcmHeldCode;  /* the waiting sample's 4-bit code */
  int32_t nReserved;
} NXSAVE_FILE_INFO;

#ifdef __cplusplus
static_assert(sizeof(NXSAVE_FILE_INFO) <= NXSAVE_FILE_INFO_AREA_SIZE,
              "the file information must fit the SDK's area");
#endif

/* The version text NXSave_GetVersion writes: "<version>, <build date>". */
#define NXSAVE_VERSION_TEXT "1.0.0.0"

#endif /* MODULES_NXSAVE_CONTRACT_H */

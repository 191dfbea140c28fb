/* The audio file writer module: WAV and raw output in the format codes 0
 * to 8, audio file reading and mixing. */
#ifndef MODULES_NXSAVE_H
#define MODULES_NXSAVE_H

#include "nxapi/nxapi_callbacks.h"

/* Opens `path` for output in `fileFormat`; `rateText` names the rate
 * ("8k", "16k", "22k", ...). Null on failure. */
typedef void* (*NXSAVE_OPENFILE_FUNC)(const char* path, int fileFormat, const char* rateText);
typedef int (*NXSAVE_WRITEFILE_FUNC)(void* file, const void* pcm, int bytes, void* fileInfo);
typedef int (*NXSAVE_CLOSEFILE_FUNC)(void* file);
/* Encodes `bytes` of PCM into a new buffer (*out, released with
 * NXSave_Free); returns its length. */
typedef int (*NXSAVE_TOBUFFER_FUNC)(const void* pcm, int bytes, int format, char** out,
                                    void* fileInfo, int sequence);
typedef int (*NXSAVE_MIX_PCM16_FUNC)(int16_t* destination, const int16_t* source,
                                     int destinationCount, int sourceCount, int level);
typedef int (*NXSAVE_MIX_PCM08_FUNC)(uint8_t* destination, const uint8_t* source,
                                     int destinationCount, int sourceCount, int level);
/* Reads an audio file as 16-bit PCM into a new buffer; returns its size. */
typedef int (*NXSAVE_READ_AUDIOFILE_FUNC)(const char* path, char** audio);
typedef int (*NXSAVE_READ_AUDIOFILEEX_FUNC)(const char* path, char** audio, int* samplingRate);
typedef int (*NXSAVE_WAV2PCM_FUNC)(const void* wav, int bytes, char** pcm);
typedef int (*NXSAVE_PCM2WAV_FUNC)(const void* pcm, char** out, int bytes, int format,
                                   const char* rateText);
typedef void (*NXSAVE_FREE_FUNC)(void* audio);
typedef int (*NXSAVE_GETVERSION_FUNC)(char* out);
typedef void (*NXSAVE_SETEXTERNALMEMORYFUNC_FUNC)(NXAPI_MALLOC_FUNC allocate,
                                                  NXAPI_CALLOC_FUNC allocateZeroed,
                                                  NXAPI_REALLOC_FUNC resize,
                                                  NXAPI_FREE_FUNC release);

#endif /* MODULES_NXSAVE_H */

/* The effect library: changes the character of 16-bit PCM speech. */
#ifndef NXEFFECT_H
#define NXEFFECT_H

#include "nxapi/nxapi_callbacks.h"

/* Results of the buffer calls. */
#define NXEFFECT_INPUT_ERROR (-501)
#define NXEFFECT_PROCESS_ERROR (-502)

typedef void* (*NXEFFECT_OPEN_FUNC)(int32_t preset, int32_t samplingRate);
/* Output is allocated by the library; release it with NXEffect_Free. */
typedef int (*NXEFFECT_GETBUFFER_FUNC)(void* handle, const void* pcm, int32_t length, char** out);
typedef int (*NXEFFECT_TOEFFECT_FUNC)(int32_t preset, int32_t samplingRate, const void* pcm,
                                      int32_t length, char** out);
typedef void (*NXEFFECT_FREE_FUNC)(void* buffer);
typedef void (*NXEFFECT_CLOSE_FUNC)(void* handle);
typedef int (*NXEFFECT_GETVERSION_FUNC)(char* out);
typedef void (*NXEFFECT_SETEXTERNALMEMORYFUNC_FUNC)(NXAPI_MALLOC_FUNC allocate,
                                                    NXAPI_CALLOC_FUNC allocateZeroed,
                                                    NXAPI_REALLOC_FUNC resize,
                                                    NXAPI_FREE_FUNC release);

#endif /* NXEFFECT_H */

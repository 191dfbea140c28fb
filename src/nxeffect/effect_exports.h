// Every exported entry point with default visibility. The wrapper's are
// declared with their types from nxeffect/nxeffect.h, so a definition with
// another argument list fails to compile; a missing one fails the link.
#pragma once

#include <type_traits>

#include "lrt_attributes.h"
#include "nxeffect/nxeffect.h"
#include "nxeffect/veapi.h"

LRT_EXPORT void VEAPI_INIT(void);
LRT_EXPORT VEAPI_HANDLE* VEAPI_OPEN(int32_t preset, float samplingRate, int32_t encoding);
LRT_EXPORT void* VEAPI_BUFFER(VEAPI_HANDLE* handle, const void* input, int32_t length, int32_t* outputLength);
LRT_EXPORT int VEAPI_CLOSE(VEAPI_HANDLE* handle);
LRT_EXPORT void VEAPI_EXIT(void);
LRT_EXPORT int VEAPI_FILE(const char* inputPath, const char* outputPath, int32_t preset, float samplingRate,
                          int32_t encoding);
LRT_EXPORT int VEAPI_WAVEFILE(const char* inputPath, const char* outputPath, int32_t preset);

#define NXEFFECT_DECLARE(type, name) LRT_EXPORT std::remove_pointer_t<type> name

NXEFFECT_DECLARE(NXEFFECT_OPEN_FUNC, NXEffect_Open);
NXEFFECT_DECLARE(NXEFFECT_GETBUFFER_FUNC, NXEffect_GetBuffer);
NXEFFECT_DECLARE(NXEFFECT_TOEFFECT_FUNC, NXEffect_ToEffect);
NXEFFECT_DECLARE(NXEFFECT_FREE_FUNC, NXEffect_Free);
NXEFFECT_DECLARE(NXEFFECT_CLOSE_FUNC, NXEffect_Close);
NXEFFECT_DECLARE(NXEFFECT_GETVERSION_FUNC, NXEffect_GetVersion);
NXEFFECT_DECLARE(NXEFFECT_SETEXTERNALMEMORYFUNC_FUNC, NXEffect_SetExternalMemoryFunc);

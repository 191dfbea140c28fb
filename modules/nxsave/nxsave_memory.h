// Allocation of the buffers the module hands to its caller, through the
// hooks the caller installed (or the C run-time's functions).
#ifndef MODULES_NXSAVE_MEMORY_H
#define MODULES_NXSAVE_MEMORY_H

#include <cstddef>
#include <cstdint>

#include "nxapi/nxapi_callbacks.h"

void nxsave_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                             NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release);
// A caller-owned buffer of `size` bytes (at least one byte is asked for, so
// an empty result is still a real pointer); null when the hook fails.
void* nxsave_memory_allocate(size_t size);
void nxsave_memory_release(void* pointer);
// Copies `count` bytes into a new caller-owned buffer at *out and returns
// the count; nothing to hand out gives 0 and a null *out. On failure *out is
// left as it was.
int nxsave_memory_hand_out(const void* bytes, int64_t count, char** out);

#endif  // MODULES_NXSAVE_MEMORY_H

// Allocation of what the module hands out (sync structures). Once the SDK
// installs its hooks (SetMemoryFuncPtr) they are used; each block keeps the
// release function it was made with, so hooks installed later never free a
// block they did not allocate.
#pragma once

#include <cstddef>

#include "nxapi/nxapi_callbacks.h"

struct EspeakBlock {
  void* pointer;            // zeroed memory, null on failure
  NXAPI_FREE_FUNC release;  // the function that frees pointer
};

// Installs the hooks; null in any of the three keeps the C library's.
void espeak_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release, NXAPI_REALLOC_FUNC resize);

EspeakBlock espeak_memory_allocate(size_t size);

void espeak_memory_release(void* pointer, NXAPI_FREE_FUNC release);

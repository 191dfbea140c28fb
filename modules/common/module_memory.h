// Allocation of what the module hands out. Once the SDK installs its hooks
// (SetMemoryFuncPtr), handed-out objects come from them; each object goes
// back to the allocator that made it, so hooks installed later never free a
// block they did not allocate (the runtime's rule, lrt_memory.h).
#pragma once

#include <cstddef>

#include "lrt_memory.h"
#include "nxapi/nxapi_callbacks.h"

struct ModuleBlock {
  void* pointer;            // zeroed memory, null on failure
  NXAPI_FREE_FUNC release;  // the function that frees pointer
};

// This module's allocator.
LrtMemory* module_memory(void);

// Installs the hooks; null in any of the three keeps the C library's.
void module_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release, NXAPI_REALLOC_FUNC resize);

// A zeroed block of size bytes from the current allocator.
ModuleBlock module_memory_allocate(size_t size);

// Frees a block with the function recorded for it (nothing for null).
void module_memory_release(void* pointer, NXAPI_FREE_FUNC release);

// Allocation through a host's hooks, with one rule for every library: a
// block is resized and released by the functions of the hook set that made
// it, even when the hooks have been replaced or removed since. Hosts may
// install hooks selectively; a missing hook means the C library's function.
//
// Each library owns one LrtMemory (its own hooks, its own blocks). The
// hooks reach the blocks through a table keyed by address rather than a
// header in front of the payload, so the hooks see exactly the sizes asked
// for and the payload is aligned as the hook aligns it. Blocks made while no
// hooks are installed are not entered in the table: an address the table
// does not know is the C library's.
#pragma once

#include <cstddef>

#include "nxapi/nxapi_callbacks.h"

struct LrtHooks {
  NXAPI_MALLOC_FUNC allocate;
  NXAPI_CALLOC_FUNC allocate_zeroed;
  NXAPI_REALLOC_FUNC resize;
  NXAPI_FREE_FUNC release;
};

struct LrtMemory;

// A library's allocator state. It is never destroyed: blocks may still be
// released while the process exits, after static objects are gone. Null
// when even this small record cannot be had; the functions below take a
// null memory as one that never has hooks (the C library's functions only).
LrtMemory* lrt_memory_new(void);

// Installs `hooks` (copied; null or all four null means none). Blocks
// already made keep the set that made them.
void lrt_memory_set_hooks(LrtMemory* memory, const LrtHooks* hooks);

// Each returns null on failure, as the C library does.
void* lrt_memory_allocate(LrtMemory* memory, std::size_t size);
void* lrt_memory_allocate_zeroed(LrtMemory* memory, std::size_t count, std::size_t size);
void* lrt_memory_resize(LrtMemory* memory, void* pointer, std::size_t size);

// Releases a block of this memory's making (nothing for null).
void lrt_memory_release(LrtMemory* memory, void* pointer);

// Allocation through a host's hooks, with one rule for every library: a
// block is released by the free function of the hook set that made it, even
// when the hooks have been replaced or removed since. Resizing uses the
// maker's resize while its hooks are still installed; otherwise the block
// moves to the hooks installed now (a new block, the bytes copied, the old
// block back to its maker). Hosts may install hooks selectively; a missing
// hook means the C library's function.
//
// Each library owns one LrtMemory (its own hooks, its own blocks). Blocks
// are known by address in a table rather than by a header in front of the
// payload, so the hooks see exactly the sizes asked for and the payload is
// aligned as the allocator aligns it. An address the table does not know
// is taken for the C library's.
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

// Destroys a memory whose blocks have all been released (nothing for null).
void lrt_memory_delete(LrtMemory* memory);

// Installs `hooks` (copied; null or all four null means none). Blocks
// already made keep the set that made them.
void lrt_memory_set_hooks(LrtMemory* memory, const LrtHooks* hooks);

// Each returns null on failure, as the C library does.
void* lrt_memory_allocate(LrtMemory* memory, std::size_t size);
void* lrt_memory_allocate_zeroed(LrtMemory* memory, std::size_t count, std::size_t size);
void* lrt_memory_resize(LrtMemory* memory, void* pointer, std::size_t size);

// Releases a block of this memory's making (nothing for null).
void lrt_memory_release(LrtMemory* memory, void* pointer);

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

#include <atomic>
#include <cstddef>

#include "nxapi/nxapi_callbacks.h"

struct LrtHooks {
  NXAPI_MALLOC_FUNC allocate;
  NXAPI_CALLOC_FUNC allocate_zeroed;
  NXAPI_REALLOC_FUNC resize;
  NXAPI_FREE_FUNC release;
};

struct LrtMemory;

// A library's allocator state; null when even this small record cannot be
// had. The functions below take a null memory as one that never has hooks
// (the C library's functions only).
LrtMemory* lrt_memory_new(void);

// Destroys a memory (nothing for null). Blocks it still knows of are
// forgotten, so later releases of them fall to the C library.
void lrt_memory_delete(LrtMemory* memory);

// A library's memory for as long as the library is loaded: made when the
// library's statics are, destroyed with them (at unload or process exit), so
// an unloaded library leaves nothing behind. Outside that span the slot is
// null and the library allocates with the C library alone.
//   std::atomic<LrtMemory*> g_memory{nullptr};
//   const LrtMemoryOwner g_memoryOwner(&g_memory);
class LrtMemoryOwner {
 public:
  explicit LrtMemoryOwner(std::atomic<LrtMemory*>* slot) : slot_(slot) { slot_->store(lrt_memory_new()); }
  ~LrtMemoryOwner() { lrt_memory_delete(slot_->exchange(nullptr)); }
  LrtMemoryOwner(const LrtMemoryOwner&) = delete;
  LrtMemoryOwner& operator=(const LrtMemoryOwner&) = delete;

 private:
  std::atomic<LrtMemory*>* slot_;
};

// Installs `hooks` (copied; null or all four null means none). Blocks
// already made keep the set that made them.
void lrt_memory_set_hooks(LrtMemory* memory, const LrtHooks* hooks);

// Each returns null on failure, as the C library does.
void* lrt_memory_allocate(LrtMemory* memory, std::size_t size);
void* lrt_memory_allocate_zeroed(LrtMemory* memory, std::size_t count, std::size_t size);
void* lrt_memory_resize(LrtMemory* memory, void* pointer, std::size_t size);

// Releases a block of this memory's making (nothing for null).
void lrt_memory_release(LrtMemory* memory, void* pointer);

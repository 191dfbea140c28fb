// The caller's memory functions; a null hook means the run-time's own. Each
// block goes back to the allocator that made it (lrt_memory.h).
#include "lrt_memory.h"
#include "nxplay_internal.h"

namespace {

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

LrtMemory* PlayerMemory() { return g_memory.load(); }

}  // namespace

void nxplay_memory_install(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed, NXAPI_REALLOC_FUNC resize,
                           NXAPI_FREE_FUNC release) {
  // The resize hook is kept with the others although nothing here resizes.
  const LrtHooks hooks = {allocate, allocateZeroed, resize, release};
  lrt_memory_set_hooks(PlayerMemory(), &hooks);
}

void* nxplay_alloc(std::size_t size) { return lrt_memory_allocate(PlayerMemory(), size); }

void* nxplay_alloc_zeroed(std::size_t count, std::size_t size) {
  return lrt_memory_allocate_zeroed(PlayerMemory(), count, size);
}

void nxplay_free(void* pointer) { lrt_memory_release(PlayerMemory(), pointer); }

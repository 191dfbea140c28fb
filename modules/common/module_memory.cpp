/*
 * Keeps this module's allocator behind an atomic pointer owned by an LrtMemoryOwner. Each
 * handed-out block is paired with the release function that returns it to that allocator.
 */
#include "module_memory.h"

#include <cstring>

namespace {

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

void ReleaseToModuleMemory(void* pointer) { lrt_memory_release(module_memory(), pointer); }

}  // namespace

LrtMemory* module_memory(void) { return g_memory.load(); }

void module_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release, NXAPI_REALLOC_FUNC resize) {
  // Handed-out objects are zeroed here, so the SDK's zeroing hook is never
  // asked for.
  const bool complete = allocate != nullptr && release != nullptr && resize != nullptr;
  const LrtHooks hooks = {allocate, nullptr, resize, release};
  // A partial set of hooks installs none, so the C library's functions stay in use rather than a
  // mix of two allocators.
  lrt_memory_set_hooks(module_memory(), complete ? &hooks : nullptr);
}

ModuleBlock module_memory_allocate(size_t size) {
  ModuleBlock block{lrt_memory_allocate(module_memory(), size), ReleaseToModuleMemory};
  // Every block is zeroed here, which is why no zeroing hook is passed.
  if (block.pointer != nullptr) std::memset(block.pointer, 0, size);
  return block;
}

void module_memory_release(void* pointer, NXAPI_FREE_FUNC release) {
  if (pointer != nullptr && release != nullptr) release(pointer);
}

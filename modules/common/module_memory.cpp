#include "module_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_hooks_lock;
NXAPI_MALLOC_FUNC g_allocate = nullptr;
NXAPI_FREE_FUNC g_release = nullptr;

void ReleaseWithLibrary(void* pointer) { std::free(pointer); }

}  // namespace

void module_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release,
                           NXAPI_REALLOC_FUNC resize) {
  const bool complete = allocate != nullptr && release != nullptr && resize != nullptr;
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  g_allocate = complete ? allocate : nullptr;
  g_release = complete ? release : nullptr;
}

ModuleBlock module_memory_allocate(size_t size) {
  NXAPI_MALLOC_FUNC allocate;
  NXAPI_FREE_FUNC release;
  {
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    allocate = g_allocate;
    release = g_release;
  }
  if (allocate == nullptr) {
    allocate = std::malloc;
    release = ReleaseWithLibrary;
  }
  ModuleBlock block{allocate(size), release};
  if (block.pointer != nullptr) std::memset(block.pointer, 0, size);
  return block;
}

void module_memory_release(void* pointer, NXAPI_FREE_FUNC release) {
  if (pointer != nullptr && release != nullptr) release(pointer);
}

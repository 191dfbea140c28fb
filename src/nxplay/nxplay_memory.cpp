// The caller's memory functions; a null hook means the run-time's own.
#include <cstdlib>

#include "nxplay_internal.h"

namespace {

NXAPI_MALLOC_FUNC g_allocate = nullptr;
NXAPI_CALLOC_FUNC g_allocateZeroed = nullptr;
NXAPI_REALLOC_FUNC g_resize = nullptr;  // kept for the interface, never called
NXAPI_FREE_FUNC g_release = nullptr;

}  // namespace

void nxplay_memory_install(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                           NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  g_allocate = allocate;
  g_allocateZeroed = allocateZeroed;
  g_resize = resize;
  g_release = release;
}

void* nxplay_alloc(std::size_t size) {
  return g_allocate != nullptr ? g_allocate(size) : std::malloc(size);
}

void* nxplay_alloc_zeroed(std::size_t count, std::size_t size) {
  return g_allocateZeroed != nullptr ? g_allocateZeroed(count, size) : std::calloc(count, size);
}

void nxplay_free(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  if (g_release != nullptr) {
    g_release(pointer);
  } else {
    std::free(pointer);
  }
}
